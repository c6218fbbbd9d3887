/*
 * Centres widgets on a page: expanding spacers above and below the column, and left and right of
 * it, share out all spare room.
 */
#include "pageframe.h"

#include <QBoxLayout>
#include <QSpacerItem>
#include <QWidget>

namespace {
QSpacerItem *expandingSpacer()
{
    return new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Expanding);
}
} // namespace

void buildCentredColumn(QWidget *page, std::initializer_list<QWidget *> widgets)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    column->addItem(expandingSpacer());
    for (QWidget *widget : widgets)
        column->addWidget(widget);
    column->addItem(expandingSpacer());

    // Constructing with `page` makes this row the page's layout, which then owns the column.
    auto *row = new QHBoxLayout(page);
    row->setSpacing(1);
    row->addItem(expandingSpacer());
    row->addLayout(column);
    row->addItem(expandingSpacer());
}
