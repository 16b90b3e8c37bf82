// Swing's JTable as a peer of our list, on OpenJDK: over a DefaultTableModel for stored rows, and
// over an AbstractTableModel that stores only a count for owner data (each cell's text made when
// the table asks for it). Four 50 px columns under their headings, in a 241 x 273 window on an X
// server; each paint is done at once, into an image of the window's size, as Java 2D's software
// loops draw it (on a desktop Java draws through the X server or OpenGL instead). Takes the
// command lines of the other peers (tests/bench/peers/peer_kit.h) and prints the same lines; the
// heap is the Java heap in use after a collection.
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.util.Arrays;
import javax.swing.JFrame;
import javax.swing.JScrollBar;
import javax.swing.JScrollPane;
import javax.swing.JTable;
import javax.swing.SwingUtilities;
import javax.swing.table.AbstractTableModel;
import javax.swing.table.DefaultTableModel;
import javax.swing.table.TableModel;

public final class SwingPeer {
    private static final int START_COUNT = 10000;
    private static final int PAINT_COUNT = 10000;
    private static final int OWNER_DATA_RUNS = 5;
    private static final double OWNER_DATA_BUDGET_MS = 3000;
    private static final double FILL_BUDGET_MS = 10000;
    private static final int FILL_LEAST_RUNS = 3;
    private static final String[] TITLES = {"test", "test2", "test3", "test4"};

    private static JFrame frame;
    private static JTable table;
    private static JScrollPane scroll;

    // The rows the last paint asked for.
    private static long seenCount;
    private static long seenLast = -1;
    private static long seenPrevious = -1;

    private static void resetSeen() {
        seenCount = 0;
        seenLast = -1;
        seenPrevious = -1;
    }

    private static final class CountModel extends AbstractTableModel {
        private static final long serialVersionUID = 1;
        int count;

        @Override public int getRowCount() { return count; }
        @Override public int getColumnCount() { return 4; }
        @Override public String getColumnName(int column) { return TITLES[column]; }

        @Override public Object getValueAt(int row, int column) {
            if (row != seenPrevious)
                ++seenCount;
            seenPrevious = row;
            seenLast = Math.max(seenLast, row);
            return column == 0 ? Integer.toString(row) : "SubItem" + (column - 1) + "_" + row;
        }
    }

    private static DefaultTableModel stored;
    private static CountModel owner;

    private static double nowMs() { return System.nanoTime() / 1e6; }

    private static void onEdt(Runnable work) throws Exception { SwingUtilities.invokeAndWait(work); }

    private static void show(TableModel model) {
        table = new JTable(model);
        table.setAutoResizeMode(JTable.AUTO_RESIZE_OFF);
        table.setShowGrid(false);
        for (int column = 0; column < 4; ++column)
            table.getColumnModel().getColumn(column).setPreferredWidth(50);
        scroll = new JScrollPane(table);
        frame = new JFrame("lvbench JTable");
        frame.setDefaultCloseOperation(JFrame.DISPOSE_ON_CLOSE);
        frame.setResizable(false);
        frame.getContentPane().add(scroll);
        frame.setSize(241, 273);
        frame.setVisible(true);
    }

    private static BufferedImage image;

    // Lays out what changed and paints the whole list now.
    private static void paintNow() {
        frame.getRootPane().validate();
        if (image == null)
            image = new BufferedImage(scroll.getWidth(), scroll.getHeight(), BufferedImage.TYPE_INT_RGB);
        final Graphics2D graphics = image.createGraphics();
        scroll.paint(graphics);
        graphics.dispose();
    }

    private static void fill(int rows) {
        for (int n = 0; n < rows; ++n)
            stored.addRow(new Object[] {Integer.toString(n), "SubItem0_" + n, "SubItem1_" + n, "SubItem2_" + n});
    }

    private static void setCount(int count) {
        owner.count = count;
        owner.fireTableDataChanged();
        paintNow();
    }

    private static void scrollBarTo(boolean end) {
        final JScrollBar bar = scroll.getVerticalScrollBar();
        bar.setValue(end ? bar.getMaximum() - bar.getVisibleAmount() : 0);
        paintNow();
    }

    private static double heapBytes() {
        final Runtime runtime = Runtime.getRuntime();
        for (int pass = 0; pass < 3; ++pass)
            System.gc();
        return runtime.totalMemory() - runtime.freeMemory();
    }

    private static long statusKb(String key) throws Exception {
        for (String line : java.nio.file.Files.readAllLines(java.nio.file.Path.of("/proc/self/status")))
            if (line.startsWith(key + ":"))
                return Long.parseLong(line.substring(key.length() + 1).trim().split("\\s+")[0]);
        return 0;
    }

    private static double median(double[] values, int n) {
        final double[] sorted = Arrays.copyOf(values, n);
        Arrays.sort(sorted);
        return n > 0 ? sorted[n / 2] : 0;
    }

    private static void usage() {
        System.err.println("usage: SwingPeer fill ROWS REPEATS | memory ROWS | paint REPEATS [WARMUP] | ownerdata COUNT");
        System.exit(2);
    }

    public static void main(String[] args) throws Exception {
        if (args.length < 2 || args.length > 3)
            usage();
        final long value = Long.parseLong(args[1]);
        if (value <= 0 || value > Integer.MAX_VALUE)
            usage();
        final int n = (int) value;
        switch (args[0]) {
        case "fill": {
            if (args.length != 3)
                usage();
            final int repeats = Integer.parseInt(args[2]);
            onEdt(() -> {
                stored = new DefaultTableModel(TITLES, 0);
                show(stored);
                fill(n);
                paintNow();
            });
            final double begin = nowMs();
            for (int run = 0; run < repeats; ++run) {
                if (run >= FILL_LEAST_RUNS && nowMs() - begin > FILL_BUDGET_MS)
                    break;
                final double[] ms = new double[1];
                onEdt(() -> {
                    final double start = nowMs();
                    stored.setRowCount(0);
                    fill(n);
                    ms[0] = nowMs() - start;
                    paintNow();
                });
                System.out.printf("fill_ms=%.4f%n", ms[0]);
                System.out.flush();
            }
            break;
        }
        case "memory": {
            if (args.length != 2)
                usage();
            onEdt(() -> {
                stored = new DefaultTableModel(TITLES, 0);
                show(stored);
                paintNow();
            });
            final double heap = heapBytes();
            final long rss = statusKb("VmRSS");
            onEdt(() -> {
                fill(n);
                paintNow();
            });
            System.out.printf("heap_bytes_per_row=%.2f%nrss_bytes_per_row=%.2f%n", (heapBytes() - heap) / n,
                              (statusKb("VmRSS") - rss) * 1024.0 / n);
            break;
        }
        case "paint": {
            // WARMUP untimed paints first: the JIT compiles the paint's code only after it ran many times.
            final int warmUp = args.length == 3 ? Integer.parseInt(args[2]) : 0;
            if (warmUp < 0)
                usage();
            onEdt(() -> {
                owner = new CountModel();
                show(owner);
                setCount(PAINT_COUNT);
                for (int run = 0; run < warmUp; ++run)
                    paintNow();
            });
            for (int run = 0; run < n; ++run) {
                final double[] ms = new double[1];
                onEdt(() -> {
                    resetSeen();
                    final double start = nowMs();
                    paintNow();
                    ms[0] = nowMs() - start;
                });
                System.out.printf("paint_ms=%.4f%n", ms[0]);
                System.out.flush();
            }
            System.out.printf("rows_shown=%d%n", seenCount);
            break;
        }
        case "ownerdata": {
            if (args.length != 2)
                usage();
            onEdt(() -> {
                owner = new CountModel();
                show(owner);
                setCount(START_COUNT);
                resetSeen();
                setCount(START_COUNT);
            });
            System.out.printf("page_rows=%d%nstart_rss_kb=%d%n", seenCount, statusKb("VmRSS"));
            final double[] countPaint = new double[OWNER_DATA_RUNS], scrollMs = new double[OWNER_DATA_RUNS];
            final long[] shown = {0}, last = {-1};
            int runs = 0;
            double spent = 0;
            while (runs < OWNER_DATA_RUNS && (runs == 0 || spent < OWNER_DATA_BUDGET_MS)) {
                final int run = runs;
                final double[] start = new double[1];
                onEdt(() -> {
                    start[0] = nowMs();
                    resetSeen();
                    setCount(n);
                    countPaint[run] = nowMs() - start[0];
                    shown[0] = seenCount;
                });
                System.out.printf("count_paint_ms=%.4f%nrows_shown=%d%n", countPaint[run], shown[0]);
                if (run == 0)
                    System.out.printf("count_rss_kb=%d%n", statusKb("VmRSS"));
                System.out.flush();
                if (shown[0] == 0)
                    break;
                onEdt(() -> {
                    final double scrollStart = nowMs();
                    resetSeen();
                    scrollBarTo(true);
                    scrollMs[run] = nowMs() - scrollStart;
                    last[0] = seenLast;
                    scrollBarTo(false);
                    setCount(START_COUNT);
                });
                System.out.printf("scroll_ms=%.4f%nlast_row=%d%n", scrollMs[run], last[0]);
                System.out.flush();
                spent += nowMs() - start[0];
                ++runs;
            }
            if (runs > 0) {
                System.out.printf("count_paint_ms=%.4f%nrows_shown=%d%n", median(countPaint, runs), shown[0]);
                System.out.printf("scroll_ms=%.4f%nlast_row=%d%n", median(scrollMs, runs), last[0]);
            }
            System.out.printf("runs=%d%npeak_rss_kb=%d%n", runs, statusKb("VmHWM"));
            break;
        }
        default:
            usage();
        }
        System.out.println("done=1");
        System.out.flush();
        onEdt(() -> frame.dispose());
        System.exit(0);
    }
}
