#include "RecordingSource.h"

#include "ExpectedRowTexts.h"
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

void RecordingSource::row(int index, ListViewRow& out)
{
    try {
        m_inner->row(index, out);
    } catch (...) {
        // Asked for all the same: recorded as the row without texts the control then shows.
        requests.push_back({index, QStringList(), -1});
        throw;
    }
    requests.push_back({index, QStringList(out.texts.begin(), out.texts.end()), out.imageIndex});
}

void RecordingSource::captionEdited(int row, const QString& text)
{
    m_inner->captionEdited(row, text);
}

int RecordingSource::findCaption(int from, const QString& prefix)
{
    return m_inner->findCaption(from, prefix);
}

int RecordingSource::pendingItemCount()
{
    return m_inner->pendingItemCount();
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
    std::map<int, QStringList> result;
    for (const Request& request : requests) {
        QStringList texts = request.texts.mid(0, kTestRowColumns);
        while (texts.size() < kTestRowColumns)
            texts.append(QString());
        result[request.row] = texts;
    }
    return result;
}

std::map<int, QStringList> paintedRows(ListViewControl* control)
{
    RecordingSource recorder(control);
    control->viewport()->repaint();
    std::map<int, QStringList> result;
    for (const RecordingSource::Request& request : recorder.requests)
        result[request.row] = request.texts;
    return result;
}
