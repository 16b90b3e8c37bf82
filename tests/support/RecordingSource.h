#pragma once

#include "ListViewSource.h"

#include <QStringList>

#include <map>
#include <vector>

class ListViewControl;

// Stands between a list-view control and its source while a test watches: passes every call on,
// and records every cell the control asks for (what it paints) and every count hint. The
// constructor puts it in place, the destructor gives the control its own source back.
class RecordingSource : public ListViewSource {
public:
    explicit RecordingSource(ListViewControl* control);
    ~RecordingSource() override;

    ListViewCell cell(int row, int column) override;
    void captionEdited(int row, const QString& text) override;
    int findCaption(int from, const QString& prefix) override;
    void reserveRows(int count) override;
    void eventFailed(std::exception_ptr error) override;

    struct Request {
        int row;
        int column;
        QString text;
        int imageIndex;
    };

    // The rows asked for, each with the texts of its four columns as last answered ("" for a
    // column not asked).
    std::map<int, QStringList> rows() const;
    // The rows asked for, each with the texts it was answered in the order asked.
    std::map<int, QStringList> rowsInOrderAsked() const;

    std::vector<Request> cells;
    std::vector<int> hints;

    // One recorder a control: a copy would put the control's source back twice.
    RecordingSource(const RecordingSource&) = delete;
    RecordingSource& operator=(const RecordingSource&) = delete;

private:
    ListViewControl* m_control;
    ListViewSource* m_inner;
};

// The rows one paint of the control showed: row -> the texts of its columns in the order painted.
std::map<int, QStringList> paintedRows(ListViewControl* control);
