/*
 * Tells whether two configuration images hold the same settings, comparing every stored field
 * except the taken counter.
 */
#include "ConfigurationImage.h"

#include <tuple>

namespace {

auto settingsOf(const ConfigurationImage& image)
{
    // std::tie builds a tuple of references, so == compares each member in order without copying
    // anything, with byte vectors and strings compared by content.
    return std::tie(image.graticule, image.alerts, image.cursors, image.common, image.spectrum, image.power,
                    image.powerChannel, image.referenceChannel, image.referenceHistory,
                    image.referenceProcessedHistory, image.referenceAlpha, image.referenceRollingHistory,
                    image.referenceProcessedRollingHistory, image.referenceMaxRollPointsNeeded,
                    image.referenceTimeScaleIndex, image.referenceAmplitudeScaleIndex, image.referenceValid,
                    image.demo, image.accountName, image.accountAddress);
}

} // namespace

bool ConfigurationImage::sameSettings(const ConfigurationImage& other) const
{
    return settingsOf(*this) == settingsOf(other);
}
