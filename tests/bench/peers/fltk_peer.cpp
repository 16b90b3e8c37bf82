// FLTK 1.3 as a peer of our list: Fl_Browser for stored rows (one tab-separated line a row, four
// 50 px columns) and Fl_Table_Row for owner data (each cell drawn from its row number), each alone
// in a 241 x 273 double-buffered window on an X server. Command line and output: peer_kit.h.
#include "peer_kit.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Table_Row.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdio>

namespace {

constexpr int width = 241, height = 273, columnWidth = 50, rowHeight = 17;
const char* const titles[] = {"test", "test2", "test3", "test4"};

// Draws what is damaged and waits for the X server to have drawn it too.
void flushAndSync()
{
    Fl::check();
    Fl::flush();
    XSync(fl_display, False);
}

// Cell texts of row n, as the other lists have them: n, SubItem0_n, SubItem1_n, SubItem2_n.
void cellText(char* text, size_t size, int row, int column)
{
    if (column == 0)
        std::snprintf(text, size, "%d", row);
    else
        std::snprintf(text, size, "SubItem%d_%d", column - 1, row);
}

class OwnerDataTable : public Fl_Table_Row {
public:
    OwnerDataTable() : Fl_Table_Row(0, 0, width, height)
    {
        col_header(1);
        cols(4);
        col_width_all(columnWidth);
        row_height_all(rowHeight);
        col_header_height(rowHeight + 2);
        type(SELECT_SINGLE);
        end();
    }

    // As a user drags the scroll bar to its end.
    void dragScrollBarToEnd()
    {
        vscrollbar->value(vscrollbar->maximum());
        vscrollbar->do_callback();
    }

protected:
    void draw_cell(TableContext context, int row, int column, int x, int y, int w, int h) override
    {
        char text[32];
        switch (context) {
        case CONTEXT_STARTPAGE:
            fl_font(FL_HELVETICA, 12);
            return;
        case CONTEXT_COL_HEADER:
            fl_push_clip(x, y, w, h);
            fl_draw_box(FL_THIN_UP_BOX, x, y, w, h, FL_BACKGROUND_COLOR);
            fl_color(FL_BLACK);
            fl_draw(titles[column], x + 2, y, w - 4, h, FL_ALIGN_LEFT);
            fl_pop_clip();
            return;
        case CONTEXT_CELL:
            peer_seen_row(row);
            cellText(text, sizeof text, row, column);
            fl_push_clip(x, y, w, h);
            fl_color(row_selected(row) ? selection_color() : FL_WHITE);
            fl_rectf(x, y, w, h);
            fl_color(FL_BLACK);
            fl_draw(text, x + 2, y, w - 4, h, FL_ALIGN_LEFT);
            fl_pop_clip();
            return;
        default:
            return;
        }
    }
};

Fl_Double_Window* window;
Fl_Browser* browser;
OwnerDataTable* table;

void showWindowWith(Fl_Widget* list)
{
    window = new Fl_Double_Window(width, height, "lvbench FLTK");
    window->add(list);
    window->end();
    window->show();
    while (!window->shown() || !window->visible())
        Fl::wait(0.01);
    flushAndSync();
}

void ensureBrowser()
{
    if (browser)
        return;
    static int widths[] = {columnWidth, columnWidth, columnWidth, columnWidth, 0};
    browser = new Fl_Browser(0, 0, width, height);
    browser->type(FL_HOLD_BROWSER);
    browser->column_widths(widths);
    browser->column_char('\t');
    showWindowWith(browser);
}

void fill(int rows)
{
    ensureBrowser();
    char line[96];
    for (int n = 0; n < rows; ++n) {
        std::snprintf(line, sizeof line, "%d\tSubItem0_%d\tSubItem1_%d\tSubItem2_%d", n, n, n, n);
        browser->add(line);
    }
}

void clear() { browser->clear(); }

void settle()
{
    Fl::check();
    flushAndSync();
}

void ensureTable()
{
    if (table)
        return;
    table = new OwnerDataTable;
    showWindowWith(table);
}

void setCount(int count)
{
    ensureTable();
    table->rows(count);
    // New rows come with FLTK's default height.
    table->row_height_all(rowHeight);
    table->redraw();
    flushAndSync();
}

void scrollToEnd()
{
    table->dragScrollBarToEnd();
    table->redraw();
    flushAndSync();
}
void scrollToTop()
{
    table->row_position(0);
    flushAndSync();
}

void repaint()
{
    table->redraw();
    flushAndSync();
}

} // namespace

int main(int argc, char** argv)
{
    Fl::visual(FL_DOUBLE | FL_INDEX);
    fl_open_display();
    const PeerSteps steps = {fill, clear, settle, setCount, scrollToEnd, scrollToTop, repaint};
    return peer_main(&steps, argc, argv);
}
