/*
 * Creates a table cell through autoreleaseOnInit, passing it the outcome of allocation and init.
 */
#include "cocos2d/extension/TableViewCell.h"

#include "cocos2d/AutoreleaseOnInit.h"

#include <new>

namespace cocos2d {
namespace extension {

TableViewCell* TableViewCell::create()
{
    auto* cell = new (std::nothrow) TableViewCell();
    return autoreleaseOnInit(cell, cell && cell->init());
}

} // namespace extension
} // namespace cocos2d
