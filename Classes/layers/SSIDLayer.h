#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AlertViewDelegate.h"
#include "ClippedLayer.h"
#include "cocos2d/Color4B.h"

struct AccessPoint;

namespace cocos2d {
class DrawNode;
class Event;
class Label;
class Touch;
} // namespace cocos2d

// One curve per Wi-Fi access point over the 2.4 or 5 GHz spectrum pane: an
// arch for a network that speaks only 802.11b, a channel-mask trapezoid for
// every other, as wide as the channel it occupies and as high as its level
// on the pane's amplitude scale, named by its SSID. Curves fade in when a
// network first appears and glide to new levels. While the access-point
// information display is on, a touch on a curve or a name chooses that
// network for the site evaluation: one hit asks in an alert, several open a
// picker of the candidates.
//
// Main thread only. update reads the access-point list and writes the
// animation fields of its records under the access-point mutex; touches and
// answers read only the curves of the last frame.
class SSIDLayer : public ClippedLayer, public AlertViewDelegate {
public:
    static constexpr int kArchSegments = 40;
    static constexpr float kFadeInSeconds = 3.0f;
    static constexpr float kGlideSeconds = 3.0f;
    static constexpr float kLineWidth = 2.0f;
    // Picker rows of this many characters or more are cut in the middle.
    static constexpr int kLongestPickerText = 25;
    static constexpr int kPickerTextKeep = 11;

    // One drawn curve, in layer points.
    struct SSIDCurve {
        uint8_t bssid[6] = {};
        std::string ssid; // the raw SSID bytes
        bool arch = false;
        float x = 0;      // centre
        float y0 = 0;     // base line
        float height = 0;
        float baseWidth = 0;
        float topWidth = 0; // unused for an arch
    };
    // Where and how an access point is drawn on a pane W points wide.
    struct Shape {
        bool arch;
        float x;
        float baseWidth;
        float topWidth;
    };

    static SSIDLayer* create();

    bool init() override;
    // The curves and labels for this frame, from the access-point list.
    // Built before the frame is drawn, so what changes counts as a change
    // of what is shown.
    void update(float dt) override;

    void setShows2_4GHz(bool on) { _show2_4GHz = on; }
    void setShows5GHz(bool on) { _show5GHz = on; }

    // The touch-began handler: false refuses the touch (it reaches the
    // layers below).
    bool selectAccessPoint(cocos2d::Touch* touch, cocos2d::Event* event);
    // The confirm alert: OK (index 0) chooses the candidate.
    void alertViewClickedButton(AlertViewLayer* alert, int index) override;
    // Picker rows: 0 the title, then one per candidate.
    unsigned numberOfRows() const { return static_cast<unsigned>(_candidates.size()) + 1; }
    std::string titleForRow(unsigned row) const;
    // The picker closed on `row` (0 the title chooses nothing).
    void pickerDidSelectRow(int row);

    // --- rules (static so that they can be checked alone) ---------------------
    // The shape of a 2.4 GHz or 5 GHz access point; none when it is not
    // drawn (a 5 GHz primary outside 36..165, segments that name no channel).
    static std::optional<Shape> shape2_4GHz(const AccessPoint& ap, float width);
    static std::optional<Shape> shape5GHz(const AccessPoint& ap, float width);
    // One frame of the level glide and fade-in of an access point.
    static void animate(AccessPoint& ap, float frameTime);
    // Height of a level on a pane `height` points high showing bottom..top
    // dBm; 0 for an empty or broken range.
    static float levelHeight(float level, float bottom, float top, float height);
    // Whether a point (layer coordinates) lies on the curve.
    static bool hitsCurve(const SSIDCurve& curve, const cocos2d::Vec2& point);

    const std::vector<SSIDCurve>& curves() const { return _curves; }
    const std::vector<SSIDCurve>& candidates() const { return _candidates; }
    const std::vector<cocos2d::DrawNode*>& curveNodes() const { return _curveNodes; }
    const std::vector<cocos2d::Label*>& ssidLabels() const { return _ssidLabels; }

protected:
    SSIDLayer() = default;
    ~SSIDLayer() override;

private:
    // What a curve node holds, so that an unchanged curve is not redrawn.
    struct DrawnShape {
        Shape shape{false, 0, 0, 0};
        float height = -1;
        cocos2d::Color4B colour;
        bool operator==(const DrawnShape& o) const
        {
            return shape.arch == o.shape.arch && shape.x == o.shape.x && shape.baseWidth == o.shape.baseWidth &&
                   shape.topWidth == o.shape.topWidth && height == o.height && colour == o.colour;
        }
    };
    static void drawShape(cocos2d::DrawNode* node, const Shape& shape, float height, const cocos2d::Color4F& colour);
    void choose(const SSIDCurve& curve);
    void confirm(const SSIDCurve& curve);
    void openPicker();

    bool _show2_4GHz = true;
    bool _show5GHz = true;
    float _frameTime = 0;
    std::vector<cocos2d::DrawNode*> _curveNodes; // retained children, reused
    std::vector<DrawnShape> _drawnShapes;        // what each curve node holds
    std::vector<cocos2d::Label*> _ssidLabels;    // retained children, reused
    std::vector<SSIDCurve> _curves;              // drawn in the last frame
    std::vector<SSIDCurve> _candidates;          // hit by the last accepted touch
    // The confirm alert while it is up (retained, so that a layer rebuilt
    // away meanwhile can take itself out as its delegate).
    AlertViewLayer* _confirmAlert = nullptr;
    // Expires with the layer: a picker that closes after the panes were
    // rebuilt chooses nothing.
    std::shared_ptr<char> _alive = std::make_shared<char>(0);
};
