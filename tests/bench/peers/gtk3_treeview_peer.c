/* GTK 3's GtkTreeView as a peer of our list: over a GtkListStore for stored rows, and over a
 * GtkTreeModel of our own that stores only a count for owner data (each cell's text made when the
 * view asks for it). Four fixed 50 px columns in fixed-height mode, the view in a scrolled window
 * of 241 x 273 on an X server. Command line and output: peer_kit.h. */
#include "peer_kit.h"

#include <gtk/gtk.h>

#define WIDTH 241
#define HEIGHT 273
#define MAX_SCROLL_FRAMES 60

static const char* const titles[] = {"test", "test2", "test3", "test4"};

/* The owner-data model: a count, and each row's texts made on request. An iter holds its row. */
#define LVB_TYPE_ROWS (lvb_rows_get_type())
G_DECLARE_FINAL_TYPE(LvbRows, lvb_rows, LVB, ROWS, GObject)
struct _LvbRows {
    GObject parent;
    gint count;
    gint stamp;
};

static void lvb_rows_tree_model_init(GtkTreeModelIface* iface);
G_DEFINE_TYPE_WITH_CODE(LvbRows, lvb_rows, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, lvb_rows_tree_model_init))
static void lvb_rows_class_init(LvbRowsClass* klass) { (void)klass; }
static void lvb_rows_init(LvbRows* rows) { rows->stamp = g_random_int(); }

static gboolean setIter(LvbRows* rows, GtkTreeIter* iter, gint row)
{
    if (row < 0 || row >= rows->count)
        return FALSE;
    iter->stamp = rows->stamp;
    iter->user_data = GINT_TO_POINTER(row);
    return TRUE;
}

static gint iterRow(GtkTreeIter* iter) { return GPOINTER_TO_INT(iter->user_data); }

static GtkTreeModelFlags getFlags(GtkTreeModel* model)
{
    (void)model;
    return GTK_TREE_MODEL_LIST_ONLY | GTK_TREE_MODEL_ITERS_PERSIST;
}
static gint getNColumns(GtkTreeModel* model) { (void)model; return 4; }
static GType getColumnType(GtkTreeModel* model, gint column)
{
    (void)model;
    (void)column;
    return G_TYPE_STRING;
}
static gboolean getIter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path)
{
    return gtk_tree_path_get_depth(path) == 1 && setIter(LVB_ROWS(model), iter, gtk_tree_path_get_indices(path)[0]);
}
static GtkTreePath* getPath(GtkTreeModel* model, GtkTreeIter* iter)
{
    (void)model;
    return gtk_tree_path_new_from_indices(iterRow(iter), -1);
}
static void getValue(GtkTreeModel* model, GtkTreeIter* iter, gint column, GValue* value)
{
    (void)model;
    const gint row = iterRow(iter);
    char text[32];
    peer_seen_row(row);
    if (column == 0)
        g_snprintf(text, sizeof text, "%d", row);
    else
        g_snprintf(text, sizeof text, "SubItem%d_%d", column - 1, row);
    g_value_init(value, G_TYPE_STRING);
    g_value_set_string(value, text);
}
static gboolean iterNext(GtkTreeModel* model, GtkTreeIter* iter) { return setIter(LVB_ROWS(model), iter, iterRow(iter) + 1); }
static gboolean iterPrevious(GtkTreeModel* model, GtkTreeIter* iter) { return setIter(LVB_ROWS(model), iter, iterRow(iter) - 1); }
static gboolean iterNthChild(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n)
{
    return parent == NULL && setIter(LVB_ROWS(model), iter, n);
}
static gboolean iterChildren(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent)
{
    return iterNthChild(model, iter, parent, 0);
}
static gboolean iterHasChild(GtkTreeModel* model, GtkTreeIter* iter)
{
    (void)model;
    (void)iter;
    return FALSE;
}
static gint iterNChildren(GtkTreeModel* model, GtkTreeIter* iter) { return iter ? 0 : LVB_ROWS(model)->count; }
static gboolean iterParent(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* child)
{
    (void)model;
    (void)iter;
    (void)child;
    return FALSE;
}

static void lvb_rows_tree_model_init(GtkTreeModelIface* iface)
{
    iface->get_flags = getFlags;
    iface->get_n_columns = getNColumns;
    iface->get_column_type = getColumnType;
    iface->get_iter = getIter;
    iface->get_path = getPath;
    iface->get_value = getValue;
    iface->iter_next = iterNext;
    iface->iter_previous = iterPrevious;
    iface->iter_children = iterChildren;
    iface->iter_has_child = iterHasChild;
    iface->iter_n_children = iterNChildren;
    iface->iter_nth_child = iterNthChild;
    iface->iter_parent = iterParent;
}

static GtkWidget* view;
static GtkListStore* store;
static gboolean painted;
static double frameStartMs;

static void frameStarts(GdkFrameClock* clock, gpointer data)
{
    (void)clock;
    (void)data;
    if (frameStartMs == 0)
        frameStartMs = peer_now_ms();
}

static void afterPaint(GdkFrameClock* clock, gpointer data)
{
    (void)clock;
    (void)data;
    painted = TRUE;
}

/* Runs the main loop until the next frame has been painted and the X server has drawn it. The wait
 * for the frame clock to start the frame is idle time. */
static void waitForFrame(void)
{
    const double requested = peer_now_ms();
    painted = FALSE;
    frameStartMs = 0;
    gtk_widget_queue_draw(view);
    while (!painted)
        g_main_context_iteration(NULL, TRUE);
    if (frameStartMs > requested)
        peer_idle_ms += frameStartMs - requested;
    gdk_display_sync(gtk_widget_get_display(view));
}

static void showView(GtkTreeModel* model)
{
    if (view) {
        gtk_tree_view_set_model(GTK_TREE_VIEW(view), model);
        return;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "lvbench GtkTreeView");
    gtk_window_set_default_size(GTK_WINDOW(window), WIDTH, HEIGHT);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    view = gtk_tree_view_new_with_model(model);
    for (int index = 0; index < 4; ++index) {
        GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
        g_object_set(renderer, "ellipsize", PANGO_ELLIPSIZE_END, NULL);
        GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(titles[index], renderer, "text", index, NULL);
        gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_column_set_fixed_width(column, 50);
        gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
    }
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), TRUE);
    GtkWidget* scrolled = gtk_scrolled_window_new(NULL, NULL);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_widget_show_all(window);
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    /* GTK 3 starts a paint's frame at before-paint or at update, whichever it emits. */
    g_signal_connect(clock, "before-paint", G_CALLBACK(frameStarts), NULL);
    g_signal_connect(clock, "update", G_CALLBACK(frameStarts), NULL);
    g_signal_connect(clock, "after-paint", G_CALLBACK(afterPaint), NULL);
    waitForFrame();
}

static void fill(int rows)
{
    if (!store) {
        store = gtk_list_store_new(4, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
        showView(GTK_TREE_MODEL(store));
    }
    char texts[4][32];
    for (int n = 0; n < rows; ++n) {
        g_snprintf(texts[0], sizeof texts[0], "%d", n);
        for (int k = 0; k < 3; ++k)
            g_snprintf(texts[k + 1], sizeof texts[k + 1], "SubItem%d_%d", k, n);
        gtk_list_store_insert_with_values(store, NULL, -1, 0, texts[0], 1, texts[1], 2, texts[2], 3, texts[3], -1);
    }
}

static void clear(void) { gtk_list_store_clear(store); }

static void settle(void)
{
    while (g_main_context_pending(NULL))
        g_main_context_iteration(NULL, FALSE);
    waitForFrame();
}

/* A new count is a new model, as a GtkTreeView takes a count only from rows added one by one. */
static void setCount(int count)
{
    LvbRows* rows = g_object_new(LVB_TYPE_ROWS, NULL);
    rows->count = count;
    showView(GTK_TREE_MODEL(rows));
    g_object_unref(rows);
    waitForFrame();
}

static GtkAdjustment* verticalAdjustment(void)
{
    return gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
}

/* As a user drags the scroll bar to its end; the end may move while the view lays out its rows. */
static void scrollToEnd(void)
{
    GtkAdjustment* adjustment = verticalAdjustment();
    for (int frame = 0; frame < MAX_SCROLL_FRAMES; ++frame) {
        const double end = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
        if (frame > 0 && gtk_adjustment_get_value(adjustment) >= end - 0.5)
            break;
        gtk_adjustment_set_value(adjustment, end);
        waitForFrame();
    }
}

static void scrollToTop(void)
{
    gtk_adjustment_set_value(verticalAdjustment(), 0);
    waitForFrame();
}

static void repaint(void) { waitForFrame(); }

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    const PeerSteps steps = {fill, clear, settle, setCount, scrollToEnd, scrollToTop, repaint};
    return peer_main(&steps, argc, argv);
}
