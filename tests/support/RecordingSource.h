#pragma once

#include "ListViewSource.h"

#include <QStringList>

#include <map>
#include <vector>

class ListViewControl;

// Stands between a list-view control and its source while a test watches: passes every call on,
// and records every row the control asks for (what it paints) and every count hint. The
// constructor puts it in place, the destructor gives the control its own source back.
class RecordingSource : public ListViewSource {
public:
    explicit RecordingSource(ListViewControl* control);
    ~RecordingSource() override;

    void row(int index, ListViewRow& out) override;
    void captionEdited(int row, const QString& text) override;
    int findCaption(int from, const QString& prefix) override;
    int pendingItemCount() override;
    void reserveRows(int count) override;
    void eventFailed(std::exception_ptr error) override;

    struct Request {
        int row;
        QStringList texts;
        int imageIndex;
    };

    // The rows asked for, each with the texts of a test row's columns as last answered ("" for a
    // column the source gave no text).
    std::map<int, QStringList> rows() const;

    std::vector<Request> requests;
    std::vector<int> hints;

    // One recorder a control: a copy would put the control's source back twice.
    RecordingSource(const RecordingSource&) = delete;
    RecordingSource& operator=(const RecordingSource&) = delete;

private:
    ListViewControl* m_control;
    ListViewSource* m_inner;
};

// The rows one paint of the control showed: row -> the texts of its columns as the source gave them.
std::map<int, QStringList> paintedRows(ListViewControl* control);
