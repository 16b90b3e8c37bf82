/* What the peer programs of the benchmark report share: the command line they take, the measuring
 * loops, and the key=value lines they print for the benchmark program and the report to read. C, so
 * that the C peers include it as the C++ ones do. Each peer supplies its toolkit's steps; the loops
 * here are the same for all of them, so every peer is measured alike.
 *
 *   PEER fill ROWS REPEATS   a shown list filled with ROWS rows once, then REPEATS times cleared and
 *                            filled again, each timed (the paint that follows is not): fill_ms=;
 *                            fewer times, three at least, once the refills took 10 s
 *   PEER memory ROWS         the heap and the resident memory the fill of ROWS rows and its paint
 *                            added, per row: heap_bytes_per_row=, rss_bytes_per_row=
 *   PEER paint REPEATS [WARMUP]  10,000 rows (owner data where the peer has it), each repaint of
 *                            the whole page timed, after WARMUP untimed ones (default 0): paint_ms=,
 *                            rows_shown=
 *   PEER ownerdata COUNT     the count set from 10,000 to COUNT with the paint that follows, then a
 *                            scroll to the end with its paint, up to five times: page_rows= (the
 *                            rows shown at 10,000), count_paint_ms=, rows_shown=, scroll_ms=,
 *                            last_row= (the last row the paint showed, -1: none), peak_rss_kb=;
 *                            the resident memory and the heap at the first count (start_rss_kb=,
 *                            start_heap_bytes=) and after the first count set (count_rss_kb=,
 *                            count_heap_bytes=)
 *
 * A line is printed for every repetition; the last line of a key holds its median. done=1 ends a
 * run that finished. */
#ifndef LVBENCH_PEER_KIT_H
#define LVBENCH_PEER_KIT_H

#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define PEER_START_COUNT 10000
#define PEER_PAINT_COUNT 10000
#define PEER_OWNER_DATA_RUNS 5
#define PEER_FILL_BUDGET_MS 10000.0
#define PEER_FILL_LEAST_RUNS 3
/* A peer slower than this over its runs stops early: one run of a slow count is figure enough. */
#define PEER_OWNER_DATA_BUDGET_MS 3000.0

static inline double peer_now_ms(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1e3 + (double)now.tv_nsec / 1e6;
}

/* Time a peer spent waiting for its toolkit's next frame, with nothing to do: a peer whose paint
 * follows a frame clock adds each such wait here, and the loops below leave it out of their times. */
static double peer_idle_ms = 0;

/* The time since start, less the waits for a frame since then. */
static inline double peer_busy_ms_since(double start, double idleAtStart)
{
    return peer_now_ms() - start - (peer_idle_ms - idleAtStart);
}

/* A value of /proc/self/status in kB: VmHWM (the most this process has held at once; not getrusage,
 * whose figure carries over from before exec, when the child still shared its parent's memory) or
 * VmRSS (now). */
static inline long peer_status_kb(const char* key)
{
    FILE* status = fopen("/proc/self/status", "r");
    long kb = 0;
    char line[256];
    const size_t length = strlen(key);
    while (status && fgets(line, sizeof line, status))
        if (strncmp(line, key, length) == 0 && line[length] == ':') {
            kb = atol(line + length + 1);
            break;
        }
    if (status)
        fclose(status);
    return kb;
}

/* Heap bytes in use, small blocks and mapped ones, from the allocator's own count. */
static inline double peer_heap_bytes(void)
{
    const struct mallinfo2 info = mallinfo2();
    return (double)info.uordblks + (double)info.hblkhd;
}

static inline int peer_compare_doubles(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static inline double peer_median(double* values, int n)
{
    qsort(values, (size_t)n, sizeof *values, peer_compare_doubles);
    return n > 0 ? values[n / 2] : 0;
}

/* The process's resident memory and heap now, as NAME_rss_kb= and NAME_heap_bytes=: before and after
 * the first count set, for what the count added. */
static inline void peer_print_memory(const char* name)
{
    printf("%s_rss_kb=%ld\n%s_heap_bytes=%.0f\n", name, peer_status_kb("VmRSS"), name, peer_heap_bytes());
}

/* The rows a paint asked for: a peer calls peer_seen_row for each row whose text its view fetched
 * while painting, so what the view showed is counted, not what it claims. */
static struct {
    long count;
    long last;
    long previous;
} peer_seen = {0, -1, -1};

static inline void peer_seen_reset(void)
{
    peer_seen.count = 0;
    peer_seen.last = -1;
    peer_seen.previous = -1;
}

static inline void peer_seen_row(long row)
{
    if (row != peer_seen.previous)
        ++peer_seen.count;
    peer_seen.previous = row;
    if (row > peer_seen.last)
        peer_seen.last = row;
}

/* A toolkit's steps. Each returns once the toolkit has done what follows from it (a paint included). */
typedef struct {
    void (*fill)(int rows);      /* appends rows 0..rows-1 to the stored list, shown first; NULL: none */
    void (*clear)(void);         /* removes every stored row */
    void (*settle)(void);        /* runs what a fill left pending, the paint among it */
    void (*set_count)(int count); /* the owner-data count, with the paint that follows; NULL: none */
    void (*scroll_to_end)(void); /* with its paint */
    void (*scroll_to_top)(void);
    void (*repaint)(void);       /* the whole page painted again, nothing else changed */
} PeerSteps;

static inline int peer_fill(const PeerSteps* steps, int rows, int repeats)
{
    steps->fill(rows);
    steps->settle();
    const double begin = peer_now_ms();
    for (int run = 0; run < repeats; ++run) {
        if (run >= PEER_FILL_LEAST_RUNS && peer_now_ms() - begin > PEER_FILL_BUDGET_MS)
            break;
        const double start = peer_now_ms(), idle = peer_idle_ms;
        steps->clear();
        steps->fill(rows);
        printf("fill_ms=%.4f\n", peer_busy_ms_since(start, idle));
        fflush(stdout);
        steps->settle();
    }
    return 0;
}

static inline int peer_memory(const PeerSteps* steps, int rows)
{
    steps->fill(0);
    steps->settle();
    const double heap = peer_heap_bytes();
    const long rss = peer_status_kb("VmRSS");
    steps->fill(rows);
    steps->settle();
    printf("heap_bytes_per_row=%.2f\nrss_bytes_per_row=%.2f\n", (peer_heap_bytes() - heap) / rows,
           (double)(peer_status_kb("VmRSS") - rss) * 1024.0 / rows);
    return 0;
}

static inline int peer_paint(const PeerSteps* steps, int repeats, int warmUp)
{
    if (steps->set_count) {
        steps->set_count(PEER_PAINT_COUNT);
    } else {
        steps->fill(PEER_PAINT_COUNT);
        steps->settle();
    }
    for (int run = 0; run <= warmUp; ++run)
        steps->repaint();
    for (int run = 0; run < repeats; ++run) {
        peer_seen_reset();
        const double start = peer_now_ms(), idle = peer_idle_ms;
        steps->repaint();
        printf("paint_ms=%.4f\n", peer_busy_ms_since(start, idle));
        fflush(stdout);
    }
    printf("rows_shown=%ld\n", peer_seen.count);
    return 0;
}

static inline int peer_owner_data(const PeerSteps* steps, int count)
{
    double countPaint[PEER_OWNER_DATA_RUNS], scroll[PEER_OWNER_DATA_RUNS];
    int runs = 0;
    long shown = 0, last = -1;
    double spent = 0;
    /* The list made and shown, then its page at the first count as every later count set finds it. */
    steps->set_count(PEER_START_COUNT);
    peer_seen_reset();
    steps->set_count(PEER_START_COUNT);
    printf("page_rows=%ld\n", peer_seen.count);
    peer_print_memory("start");
    while (runs < PEER_OWNER_DATA_RUNS && (runs == 0 || spent < PEER_OWNER_DATA_BUDGET_MS)) {
        const double start = peer_now_ms(), idle = peer_idle_ms;
        peer_seen_reset();
        steps->set_count(count);
        countPaint[runs] = peer_busy_ms_since(start, idle);
        shown = peer_seen.count;
        if (runs == 0)
            peer_print_memory("count");
        printf("count_paint_ms=%.4f\nrows_shown=%ld\n", countPaint[runs], shown);
        fflush(stdout);
        if (shown == 0)
            break;
        const double scrollStart = peer_now_ms(), scrollIdle = peer_idle_ms;
        peer_seen_reset();
        steps->scroll_to_end();
        scroll[runs] = peer_busy_ms_since(scrollStart, scrollIdle);
        last = peer_seen.last;
        printf("scroll_ms=%.4f\nlast_row=%ld\n", scroll[runs], last);
        fflush(stdout);
        steps->scroll_to_top();
        steps->set_count(PEER_START_COUNT);
        spent += peer_now_ms() - start;
        ++runs;
    }
    if (runs > 0) {
        printf("count_paint_ms=%.4f\nrows_shown=%ld\n", peer_median(countPaint, runs), shown);
        printf("scroll_ms=%.4f\nlast_row=%ld\n", peer_median(scroll, runs), last);
    }
    printf("runs=%d\npeak_rss_kb=%ld\n", runs, peer_status_kb("VmHWM"));
    return 0;
}

/* Runs the command line's measurement with the toolkit's steps; 2 for a command line it does not know. */
static inline int peer_main(const PeerSteps* steps, int argc, char** argv)
{
    const long long value = argc >= 3 ? atoll(argv[2]) : 0;
    const int valid = value > 0 && value <= 2147483647LL;
    const int repeats = argc == 4 ? atoi(argv[3]) : 0;
    int code = 2;
    if (argc == 4 && strcmp(argv[1], "fill") == 0 && steps->fill && valid && repeats > 0)
        code = peer_fill(steps, (int)value, repeats);
    else if (argc == 3 && strcmp(argv[1], "memory") == 0 && steps->fill && valid)
        code = peer_memory(steps, (int)value);
    else if ((argc == 3 || (argc == 4 && repeats >= 0)) && strcmp(argv[1], "paint") == 0 && valid)
        code = peer_paint(steps, (int)value, argc == 4 ? repeats : 0);
    else if (argc == 3 && strcmp(argv[1], "ownerdata") == 0 && steps->set_count && valid)
        code = peer_owner_data(steps, (int)value);
    if (code == 2) {
        fprintf(stderr, "usage: %s fill ROWS REPEATS | memory ROWS | paint REPEATS [WARMUP] | ownerdata COUNT\n", argv[0]);
        return 2;
    }
    printf("done=1\n");
    fflush(stdout);
    return code;
}

#endif
