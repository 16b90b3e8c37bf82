#pragma once

// The real form as an accessibility client reads it: through QAccessible's interfaces only, with
// accessibility switched on and every event the widgets send recorded.
#include "MainFormFixture.h"

#include "ListViewAccessible.h"

#include <QAccessible>
#include <QCheckBox>
#include <QPushButton>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

struct RecordedEvent {
    QAccessible::Event type;
    QObject* object;
    int row = -1; // a cell's place, when the event names a cell
    int column = -1;
    QAccessibleTableModelChangeEvent::ModelChangeType change = QAccessibleTableModelChangeEvent::DataChanged;
    int firstRow = -1;
    int lastRow = -1;
    QAccessible::Id cellId = 0; // the cell's, to find it again while it lives
    QString name = {};          // the cell's, as the event went out; an announcement's message
    bool valid = false;         // whether the cell was valid then
    QAccessible::State changed = {}; // what a state change changed
};

// What the update handler recorded since the test last cleared it.
inline std::vector<RecordedEvent> recordedEvents;

inline void recordEvent(QAccessibleEvent* event)
{
    RecordedEvent record{event->type(), event->object()};
    if (event->type() == QAccessible::TableModelChanged) {
        const auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
        record.change = change->modelChangeType();
        record.firstRow = change->firstRow();
        record.lastRow = change->lastRow();
    } else if (QAccessibleInterface* iface = event->accessibleInterface()) {
        if (QAccessibleTableCellInterface* cell = iface->tableCellInterface()) {
            record.row = cell->rowIndex();
            record.column = cell->columnIndex();
            record.object = cell->table()->object();
            record.cellId = QAccessible::uniqueId(iface);
            record.name = iface->text(QAccessible::Name);
            record.valid = iface->isValid();
        }
    }
    if (event->type() == QAccessible::StateChanged)
        record.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        record.name = static_cast<QAccessibleAnnouncementEvent*>(event)->message();
#endif
    recordedEvents.push_back(record);
}

class Accessibility : public MainFormTest {
protected:
    // QAccessible::isActive() asks the platform, which the offscreen one never switches on by
    // itself: a test does it as an accessibility client's arrival would.
    static void setClientActive(bool active)
    {
        QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        ASSERT_NE(platform, nullptr);
        platform->setActive(active);
    }

    void SetUp() override
    {
        setClientActive(true);
        ASSERT_TRUE(QAccessible::isActive());
        m_previousHandler = QAccessible::installUpdateHandler(&recordEvent);
        // Every move announced at once, so that a test reads a key's events right after it; the
        // pacing of fast moves has a test of its own.
        ListViewMoveAnnouncer::setPacing({0, 0});
        MainFormTest::SetUp();
        recordedEvents.clear();
    }

    void TearDown() override
    {
        MainFormTest::TearDown();
        QAccessible::installUpdateHandler(m_previousHandler);
        ListViewMoveAnnouncer::setPacing({});
        setClientActive(false);
        recordedEvents.clear();
    }

    static QAccessibleInterface* of(QObject* object)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
        EXPECT_NE(iface, nullptr);
        return iface;
    }

    static QAccessibleTableInterface* tableOf(ListViewControl* control)
    {
        QAccessibleTableInterface* table = of(control)->tableInterface();
        EXPECT_NE(table, nullptr);
        return table;
    }

    // What the table answers where there is no cell.
    static QAccessibleInterface* noCellOf(ListViewControl* control)
    {
        auto* table = dynamic_cast<ListViewAccessible*>(of(control));
        EXPECT_NE(table, nullptr);
        return table ? table->noCell() : nullptr;
    }

    static QAccessibleInterface* headerOf(ListViewControl* control, int column)
    {
        auto* table = dynamic_cast<ListViewAccessible*>(of(control));
        EXPECT_NE(table, nullptr);
        return table ? table->headerCell(column) : nullptr;
    }

    // The texts of one row, read cell by cell through the table.
    static QStringList rowThroughTable(ListViewControl* control, int row)
    {
        QAccessibleTableInterface* table = tableOf(control);
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column) {
            QAccessibleInterface* cell = table->cellAt(row, column);
            texts.append(cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>"));
        }
        return texts;
    }

    // Counts and records the rows the right list builds; restored when the test ends.
    void countOwnerData()
    {
        m_onData = form->ListView2->OnData;
        form->ListView2->OnData = [this](TObject* Sender, TListItem* Item) {
            builtRows.push_back(Item->Index());
            m_onData(Sender, Item);
        };
    }
    void stopCountingOwnerData()
    {
        if (m_onData)
            form->ListView2->OnData = m_onData;
    }

    std::vector<RecordedEvent> eventsFor(QObject* object, QAccessible::Event type) const
    {
        std::vector<RecordedEvent> found;
        for (const RecordedEvent& event : recordedEvents) {
            if (event.object == object && event.type == type)
                found.push_back(event);
        }
        return found;
    }

    std::vector<int> builtRows;

private:
    QAccessible::UpdateHandler m_previousHandler = nullptr;
    TListView::TDataEvent m_onData;
};
