#pragma once

#include "ClippedLayer.h"

namespace cocos2d {
class DrawNode;
}

// The graticule of one graph pane: frame, major and minor grid lines, tics
// along the edges and an optional centre line with its own tics. Every
// setter redraws only when its value actually changes; the scene calls them
// every frame.
class GridLayer : public ClippedLayer {
public:
    static GridLayer* create();
    bool init() override;

    void setCrosshairs(bool on);
    void setMajorTics(bool on);
    void setMinorTics(bool on);
    void setMajorGrid(bool on);
    void setMinorGrid(bool on);
    void setHorizontalLines(bool on);
    void setVerticalLines(bool on);
    void setSecondaryScale(bool on);
    void setFixedDivisions(bool on);
    // Origin and spacing in points of the major horizontal lines (primary,
    // also the right edge and centre tics) and of the left-edge tics when
    // the secondary scale is on.
    void setPrimaryOriginAndSpacing(float origin, float spacing);
    void setSecondaryOriginAndSpacing(float origin, float spacing);

    // Rebuilds the segments from the settings and the content size (a new
    // content size alone does not redraw).
    void drawGrid();

    // The segments drawn (for inspection without a display).
    cocos2d::DrawNode* getDrawNode() const { return _drawNode; }
    // How many times drawGrid ran.
    unsigned int getRedrawCount() const { return _redrawCount; }

    bool getCrosshairs() const { return _crosshairs; }
    bool getSecondaryScale() const { return _secondaryScale; }
    float getPrimaryOrigin() const { return _primaryOrigin; }
    float getPrimarySpacing() const { return _primarySpacing; }
    float getSecondaryOrigin() const { return _secondaryOrigin; }
    float getSecondarySpacing() const { return _secondarySpacing; }

protected:
    GridLayer() = default;
    ~GridLayer() override;

private:
    void setFlag(bool& flag, bool on);

    bool _crosshairs = true;
    bool _majorTics = true;
    bool _minorTics = true;
    bool _majorGrid = true;
    bool _minorGrid = true;
    bool _horizontalLines = true;
    bool _verticalLines = true;
    bool _secondaryScale = false;
    bool _fixedDivisions = true;
    float _primaryOrigin = 0;
    float _primarySpacing = 0;
    float _secondaryOrigin = 0;
    float _secondarySpacing = 0;
    cocos2d::DrawNode* _drawNode = nullptr;
    unsigned int _redrawCount = 0;
};
