#ifndef PAGEFRAME_H
#define PAGEFRAME_H

#include <initializer_list>

class QWidget;

// Lays `widgets` out one pixel apart in a column that expanding spacers hold in the middle of `page`.
void buildCentredColumn(QWidget *page, std::initializer_list<QWidget *> widgets);

#endif
