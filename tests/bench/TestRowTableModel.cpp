#include "TestRowTableModel.h"

#include <QCoreApplication>
#include <QHeaderView>

void TestRowTableModel::setRowCount(int rows)
{
    beginResetModel();
    m_rows = rows;
    m_cachedRow = -1;
    endResetModel();
}

int TestRowTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TestRowTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TestRowTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    if (index.row() != m_cachedRow) {
        m_cached = MakeTestRow(index.row());
        m_cachedRow = index.row();
        ++rowsBuilt;
    }
    const AnsiString& text = index.column() == 0 ? m_cached.Caption
                                                 : m_cached.SubItems[static_cast<size_t>(index.column() - 1)];
    return QString::fromStdString(text);
}

QVariant TestRowTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    static const char* const captions[] = {"test", "test2", "test3", "test4"};
    return section >= 0 && section < 4 ? QString::fromLatin1(captions[section]) : QVariant();
}

std::unique_ptr<QTableView> MakeShownTableView(QAbstractItemModel* model, int rowHeightPx)
{
    auto view = std::make_unique<QTableView>();
    view->setGeometry(0, 0, 241, 273);
    view->verticalHeader()->hide();
    view->verticalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->setDefaultSectionSize(rowHeightPx);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // A model reset lays the columns out anew at the default size.
    view->horizontalHeader()->setDefaultSectionSize(50);
    view->setModel(model);
    view->show();
    QCoreApplication::processEvents();
    return view;
}
