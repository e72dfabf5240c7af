/*
 * Returns a density grid to empty and flags a rebuild and a redraw.
 */
#include "DensityGrid.h"

void DensityGrid::reset()
{
    counts.clear();
    counter = 0;
    bins = 0;
    rows = 0;
    image.clear();
    columnTops.clear();
    rebuild = true;
    densityChanged = true;
}
