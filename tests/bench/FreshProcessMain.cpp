// What a new process does first, measured inside it, for the fresh-process benchmarks (each of their
// repetitions starts one). Prints key=value lines; the benchmark program reads them.
//
//   lvbench_fresh populate ROWS
//     The main form made and shown as the program starts, the item count set to ROWS and "Populate!"
//     clicked: populate_ms (the click), window_ms (the time the window shows), paint_ms (the event
//     loop's pass after it), bytes_per_row (heap the rows took), then a second click's
//     second_populate_ms, and peak_rss_mib.
//   lvbench_fresh write ROWS
//     144 bytes a row written into a fresh huge-page-advised mapping: write_ms and peak_rss_mib.
#include "BenchSupport.h"
#include "peers/peer_kit.h"

#include "Application.h"
#include "StdCtrls.h"
#include "Spin.h"
#include "StrToInt.h"
#include "mainUnit.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double peakResidentMiB()
{
    return static_cast<double>(peer_status_kb("VmHWM")) / 1024;
}

int populate(int argc, char** argv, int rows)
{
    QApplication app(argc, argv);
    Application->Initialize();
    Application->CreateForm(frmMain);
    frmMain->Show();
    QApplication::processEvents();
    frmMain->CSpinEdit1->SetText(IntToStr(rows));
    QApplication::processEvents();
    const size_t heapBefore = HeapBytesInUse();
    const double first = TimedMs([] { frmMain->Button1Click(frmMain->Button1); });
    const int windowMs = TryStrToInt(frmMain->lblTime->Caption()).value_or(-1);
    const double paint = TimedMs([] { QApplication::processEvents(); });
    const double bytesPerRow = static_cast<double>(HeapBytesInUse() - heapBefore) / rows;
    const double second = TimedMs([] { frmMain->Button1Click(frmMain->Button1); });
    std::printf("populate_ms=%.4f\nwindow_ms=%d\npaint_ms=%.4f\nbytes_per_row=%.2f\nsecond_populate_ms=%.4f\n"
                "peak_rss_mib=%.1f\ndone=1\n",
                first, windowMs, paint, bytesPerRow, second, peakResidentMiB());
    std::fflush(stdout);
    // Freeing the rows would only make the benchmark wait longer for the process's end.
    std::_Exit(0);
}

int write(int rows)
{
    const size_t bytes = static_cast<size_t>(rows) * kLimitRowBytes;
    FreshMapping mapping(bytes);
    if (!mapping.memory()) {
        std::fprintf(stderr, "no room for %zu bytes\n", bytes);
        return 1;
    }
    const double ms = TimedMs([&] {
        std::memset(mapping.memory(), 0x5a, bytes);
        asm volatile("" : : "r"(mapping.memory()) : "memory");
    });
    std::printf("write_ms=%.4f\npeak_rss_mib=%.1f\ndone=1\n", ms, peakResidentMiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3) {
        const long long rows = std::atoll(argv[2]);
        if (rows > 0 && rows <= 100000000LL) {
            if (std::strcmp(argv[1], "write") == 0)
                return write(static_cast<int>(rows));
            if (std::strcmp(argv[1], "populate") == 0) {
                if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                    qputenv("QT_QPA_PLATFORM", "offscreen");
                return populate(argc, argv, static_cast<int>(rows));
            }
        }
    }
    std::fprintf(stderr, "usage: %s populate|write ROWS\n", argv[0]);
    return 2;
}
