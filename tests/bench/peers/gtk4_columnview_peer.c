/* GTK 4's GtkColumnView over a GListModel that makes each row's item on request: the peer of the
 * owner-data list in the benchmark report. Built by the report against the distribution's GTK 4.
 *
 *   lvbench_gtk4_peer ownerdata COUNT
 *
 * Shows a 241 x 273 window holding the column view (four 50 px columns) with 10,000 rows, sets the
 * count to COUNT and times until the frame that shows rows, then scrolls to the end and times
 * until the scroll settles, five times. Prints key=value lines, medians last: first_frame_ms (from
 * the start of main to the first frame), count_paint_ms, rows_shown, scroll_ms, last_row (the last
 * row in view after the scroll, -1: none), peak_rss_kb, done=1. Each time leaves out the wait for the
 * frame clock to start the frame, as the other GTK peer's do. */
#include "peer_kit.h"

#include <gtk/gtk.h>

#define REPEATS 5
#define START_COUNT 10000
#define MAX_SCROLL_FRAMES 60

/* One row: only its position; the texts are made when a cell is bound. */
#define LVB_TYPE_ROW (lvb_row_get_type())
G_DECLARE_FINAL_TYPE(LvbRow, lvb_row, LVB, ROW, GObject)
struct _LvbRow {
    GObject parent;
    guint position;
};
G_DEFINE_TYPE(LvbRow, lvb_row, G_TYPE_OBJECT)
static void lvb_row_class_init(LvbRowClass* klass) { (void)klass; }
static void lvb_row_init(LvbRow* row) { (void)row; }

/* The model stores a count and nothing else. */
#define LVB_TYPE_ROWS (lvb_rows_get_type())
G_DECLARE_FINAL_TYPE(LvbRows, lvb_rows, LVB, ROWS, GObject)
struct _LvbRows {
    GObject parent;
    guint count;
};
static GType lvb_rows_get_item_type(GListModel* model) { (void)model; return LVB_TYPE_ROW; }
static guint lvb_rows_get_n_items(GListModel* model) { return LVB_ROWS(model)->count; }
static gpointer lvb_rows_get_item(GListModel* model, guint position)
{
    if (position >= LVB_ROWS(model)->count)
        return NULL;
    LvbRow* row = g_object_new(LVB_TYPE_ROW, NULL);
    row->position = position;
    return row;
}
static void lvb_rows_model_init(GListModelInterface* iface)
{
    iface->get_item_type = lvb_rows_get_item_type;
    iface->get_n_items = lvb_rows_get_n_items;
    iface->get_item = lvb_rows_get_item;
}
G_DEFINE_TYPE_WITH_CODE(LvbRows, lvb_rows, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_LIST_MODEL, lvb_rows_model_init))
static void lvb_rows_class_init(LvbRowsClass* klass) { (void)klass; }
static void lvb_rows_init(LvbRows* rows) { (void)rows; }

static GListModel* lvb_rows_new(guint count)
{
    LvbRows* rows = g_object_new(LVB_TYPE_ROWS, NULL);
    rows->count = count;
    return G_LIST_MODEL(rows);
}

/* What the run is waiting for at the next frame. */
enum Phase { WAIT_FIRST_FRAME, WAIT_COUNT_PAINT, WAIT_SCROLL, WAIT_RESET, FINISHED };

static struct {
    gint64 startUs;
    gint64 phaseStartUs;
    gint64 requestUs;   /* when the last change asked for a frame; 0 once the frame started */
    gint64 idleUs;      /* the waits for a frame to start, in all */
    gint64 phaseIdleUs; /* idleUs at the phase's start */
    enum Phase phase;
    int run;
    int scrollFrames;
    guint count;
    GtkWidget* view;
    GHashTable* boundCaptions; /* the caption labels bound to a row now: label -> row + 1 */
    double countPaintMs[REPEATS];
    double scrollMs[REPEATS];
    long rowsShown;
    long lastRow;
} bench;

static const char* const columnTitles[] = {"test", "test2", "test3", "test4"};

static void setupCell(GtkSignalListItemFactory* factory, GtkListItem* item, gpointer column)
{
    (void)factory;
    (void)column;
    GtkWidget* label = gtk_label_new(NULL);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_list_item_set_child(item, label);
}

static void bindCell(GtkSignalListItemFactory* factory, GtkListItem* item, gpointer column)
{
    (void)factory;
    const guint position = LVB_ROW(gtk_list_item_get_item(item))->position;
    const int index = GPOINTER_TO_INT(column);
    char text[32];
    if (index == 0)
        g_snprintf(text, sizeof text, "%u", position);
    else
        g_snprintf(text, sizeof text, "SubItem%d_%u", index - 1, position);
    GtkWidget* label = gtk_list_item_get_child(item);
    gtk_label_set_text(GTK_LABEL(label), text);
    if (index == 0)
        g_hash_table_insert(bench.boundCaptions, label, GSIZE_TO_POINTER((gsize)position + 1));
}

static void unbindCell(GtkSignalListItemFactory* factory, GtkListItem* item, gpointer column)
{
    (void)factory;
    if (GPOINTER_TO_INT(column) == 0)
        g_hash_table_remove(bench.boundCaptions, gtk_list_item_get_child(item));
}

/* The rows whose caption is at least partly inside the view, below the header: how many, and the last. */
static void rowsInView(long* shown, long* last)
{
    *shown = 0;
    *last = -1;
    const double height = gtk_widget_get_height(bench.view);
    GHashTableIter iter;
    gpointer label, positionPlusOne;
    g_hash_table_iter_init(&iter, bench.boundCaptions);
    while (g_hash_table_iter_next(&iter, &label, &positionPlusOne)) {
        graphene_rect_t bounds;
        if (!gtk_widget_get_mapped(label) || !gtk_widget_compute_bounds(label, bench.view, &bounds))
            continue;
        if (bounds.origin.y >= height || bounds.origin.y + bounds.size.height <= 0)
            continue;
        const long position = (long)GPOINTER_TO_SIZE(positionPlusOne) - 1;
        ++*shown;
        if (position > *last)
            *last = position;
    }
}

/* A new count is a new model: GTK 4.8 handles an items-changed signal of n added rows in O(n), 55 s
 * for 100,000,000 rows here, while a model of any count is taken at once. */
static void setCount(guint count)
{
    GtkNoSelection* selection = gtk_no_selection_new(lvb_rows_new(count));
    gtk_column_view_set_model(GTK_COLUMN_VIEW(bench.view), GTK_SELECTION_MODEL(selection));
    g_object_unref(selection);
}

static double msSince(gint64 startUs)
{
    return (double)(g_get_monotonic_time() - startUs) / 1000.0;
}

/* The phase's time, less its waits for the frame clock. */
static double busyMsSincePhaseStart(void)
{
    return msSince(bench.phaseStartUs) - (double)(bench.idleUs - bench.phaseIdleUs) / 1000.0;
}

static void startPhase(void)
{
    bench.phaseStartUs = g_get_monotonic_time();
    bench.phaseIdleUs = bench.idleUs;
}

static void frameStarts(GdkFrameClock* clock, gpointer data)
{
    (void)clock;
    (void)data;
    if (bench.requestUs != 0)
        bench.idleUs += g_get_monotonic_time() - bench.requestUs;
    bench.requestUs = 0;
}

static GtkAdjustment* verticalAdjustment(void)
{
    return gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(bench.view));
}

static gboolean scrolledToEnd(void)
{
    GtkAdjustment* adjustment = verticalAdjustment();
    const double end = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
    return gtk_adjustment_get_value(adjustment) >= end - 0.5;
}

static void scrollToEnd(void)
{
    GtkAdjustment* adjustment = verticalAdjustment();
    gtk_adjustment_set_value(adjustment, gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment));
}

static void afterPaint(GdkFrameClock* clock, gpointer data)
{
    (void)clock;
    (void)data;
    switch (bench.phase) {
    case WAIT_FIRST_FRAME:
        printf("first_frame_ms=%.3f\n", msSince(bench.startUs));
        peer_print_memory("start");
        bench.phase = WAIT_COUNT_PAINT;
        startPhase();
        setCount(bench.count);
        break;
    case WAIT_COUNT_PAINT: {
        long shown, last;
        rowsInView(&shown, &last);
        bench.countPaintMs[bench.run] = busyMsSincePhaseStart();
        bench.rowsShown = shown;
        if (bench.run == 0)
            peer_print_memory("count");
        printf("count_paint_ms=%.3f\nrows_shown=%ld\n", bench.countPaintMs[bench.run], shown);
        if (shown == 0) {
            bench.phase = FINISHED;
            break;
        }
        bench.phase = WAIT_SCROLL;
        bench.scrollFrames = 0;
        startPhase();
        scrollToEnd();
        break;
    }
    case WAIT_SCROLL:
        /* The list estimates its height from the rows it has measured: the end may move on a frame. */
        if (!scrolledToEnd() && ++bench.scrollFrames < MAX_SCROLL_FRAMES) {
            scrollToEnd();
            break;
        }
        bench.scrollMs[bench.run] = busyMsSincePhaseStart();
        rowsInView(&bench.rowsShown, &bench.lastRow);
        printf("scroll_ms=%.3f\nlast_row=%ld\n", bench.scrollMs[bench.run], bench.lastRow);
        gtk_adjustment_set_value(verticalAdjustment(), 0);
        setCount(START_COUNT);
        bench.phase = WAIT_RESET;
        break;
    case WAIT_RESET:
        if (++bench.run == REPEATS) {
            bench.phase = FINISHED;
            break;
        }
        bench.phase = WAIT_COUNT_PAINT;
        startPhase();
        setCount(bench.count);
        break;
    case FINISHED:
        break;
    }
    fflush(stdout);
    /* Every phase waits for a frame, even where nothing changed on screen. */
    gtk_widget_queue_draw(bench.view);
    bench.requestUs = g_get_monotonic_time();
}

int main(int argc, char** argv)
{
    bench.startUs = g_get_monotonic_time();
    const long long count = argc == 3 && strcmp(argv[1], "ownerdata") == 0 ? atoll(argv[2]) : 0;
    if (count <= 0 || count > G_MAXUINT) {
        fprintf(stderr, "usage: %s ownerdata COUNT\n", argv[0]);
        return 2;
    }
    bench.count = (guint)count;
    gtk_init();
    bench.boundCaptions = g_hash_table_new(NULL, NULL);

    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), "lvbench GtkColumnView");
    gtk_window_set_default_size(GTK_WINDOW(window), 241, 273);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    bench.view = gtk_column_view_new(NULL);
    setCount(START_COUNT);
    for (int index = 0; index < 4; ++index) {
        GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
        g_signal_connect(factory, "setup", G_CALLBACK(setupCell), GINT_TO_POINTER(index));
        g_signal_connect(factory, "bind", G_CALLBACK(bindCell), GINT_TO_POINTER(index));
        g_signal_connect(factory, "unbind", G_CALLBACK(unbindCell), GINT_TO_POINTER(index));
        GtkColumnViewColumn* column = gtk_column_view_column_new(columnTitles[index], factory);
        gtk_column_view_column_set_fixed_width(column, 50);
        gtk_column_view_append_column(GTK_COLUMN_VIEW(bench.view), column);
        g_object_unref(column);
    }
    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), bench.view);
    gtk_window_set_child(GTK_WINDOW(window), scrolled);
    gtk_widget_realize(window);
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    g_signal_connect(clock, "before-paint", G_CALLBACK(frameStarts), NULL);
    g_signal_connect(clock, "update", G_CALLBACK(frameStarts), NULL);
    g_signal_connect(clock, "after-paint", G_CALLBACK(afterPaint), NULL);
    gtk_window_present(GTK_WINDOW(window));

    while (bench.phase != FINISHED)
        g_main_context_iteration(NULL, TRUE);

    const int runs = bench.run;
    if (bench.rowsShown > 0 && runs == REPEATS) {
        printf("count_paint_ms=%.3f\nrows_shown=%ld\n", peer_median(bench.countPaintMs, runs), bench.rowsShown);
        printf("scroll_ms=%.3f\nlast_row=%ld\n", peer_median(bench.scrollMs, runs), bench.lastRow);
    }
    printf("runs=%d\npeak_rss_kb=%ld\ndone=1\n", runs, peer_status_kb("VmHWM"));
    return 0;
}
