#include "RecordingSource.h"

#include "ListViewControl.h"

RecordingSource::RecordingSource(ListViewControl* control)
    : m_control(control)
    , m_inner(control->source())
{
    control->setSource(this);
}

RecordingSource::~RecordingSource()
{
    m_control->setSource(m_inner);
}

ListViewCell RecordingSource::cell(int row, int column)
{
    ListViewCell answer = m_inner->cell(row, column);
    cells.push_back({row, column, answer.text, answer.imageIndex});
    return answer;
}

void RecordingSource::captionEdited(int row, const QString& text)
{
    m_inner->captionEdited(row, text);
}

int RecordingSource::findCaption(int from, const QString& prefix)
{
    return m_inner->findCaption(from, prefix);
}

void RecordingSource::reserveRows(int count)
{
    hints.push_back(count);
    m_inner->reserveRows(count);
}

void RecordingSource::eventFailed(std::exception_ptr error)
{
    m_inner->eventFailed(error);
}

std::map<int, QStringList> RecordingSource::rows() const
{
    constexpr int kColumns = 4;
    std::map<int, QStringList> result;
    for (const Request& request : cells) {
        if (request.column < 0 || request.column >= kColumns)
            continue;
        QStringList& texts = result[request.row];
        if (texts.isEmpty())
            texts = QStringList(kColumns, QString());
        texts[request.column] = request.text;
    }
    return result;
}

std::map<int, QStringList> RecordingSource::rowsInOrderAsked() const
{
    std::map<int, QStringList> result;
    for (const Request& request : cells)
        result[request.row].append(request.text);
    return result;
}

std::map<int, QStringList> paintedRows(ListViewControl* control)
{
    RecordingSource recorder(control);
    control->viewport()->repaint();
    return recorder.rowsInOrderAsked();
}
