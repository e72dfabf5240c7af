#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cocos2d/Vec2.h"

class AccessoryCommunication;
class AccessoryCommunicationDelegate;
class ScalingPopoverLayer;

// What the pane layers and the menus ask of the scene that runs them (the
// main scene implements it). A layer or menu reaches it through running():
// the director's running scene when that scene offers these services, else
// null, in which case the caller skips the call.
//
//   if (SceneServices* scene = SceneServices::running())
//       if (ScalingPopoverLayer* popover = scene->scalingPopover())
//           popover->show();
//
// Main thread only.
class SceneServices {
public:
    // The scene's one scale popover; null until the scene has entered.
    virtual ScalingPopoverLayer* scalingPopover() const = 0;
    // The next data step drops the sweep stores and reads the history window
    // again (after a change of the waterfall duration, for instance).
    virtual void setNeedsDataReload() = 0;
    // The accessory link, which rests while a capture file is replayed;
    // null without one.
    virtual AccessoryCommunication* accessoryLink() const = 0;
    // The accessory delegate that settings requests go to (the application
    // object's, or the one a test put in its place); null without one.
    virtual AccessoryCommunicationDelegate* accessoryDelegate() const = 0;
    // Receives the row under the picker's band when it closes.
    using RowPicked = std::function<void(int row)>;
    // Opens the program's picker over `rows` (shown as given; row 0 is the
    // title) centred on `centre` in scene points. False when it cannot be
    // opened; `picked` is then never called.
    virtual bool pickRow(std::vector<std::string> rows, const cocos2d::Vec2& centre, RowPicked picked) = 0;

    // The access-point table and the channel-utilization table over the
    // graph area: opening either closes the other; closing the access-point
    // table also clears the utilization results (it takes the access-point
    // mutex, so the caller holds none of the state's mutexes).
    virtual bool isSSIDTableOpen() const = 0;
    virtual void openSSIDTable() = 0;
    virtual void closeSSIDTable() = 0;
    virtual bool isSSIDUtilizationTableOpen() const = 0;
    virtual void openSSIDUtilizationTable() = 0;
    virtual void closeSSIDUtilizationTable() = 0;

    // Pushes the site-evaluation form (account, address, network) on the
    // open menus. False when it cannot be made.
    virtual bool openSiteEvaluationForm() = 0;

    static SceneServices* running();
    // The running scene's accessory delegate; null without such a scene or
    // delegate.
    static AccessoryCommunicationDelegate* runningAccessoryDelegate();

protected:
    SceneServices() = default;
    virtual ~SceneServices() = default;
};
