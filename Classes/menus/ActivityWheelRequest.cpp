#include "ActivityWheelRequest.h"

#include "cocos2d.h"

#include "MenuBar.h"
#include "MenuController.h"

void ActivityWheelRequest::request(bool shown)
{
    _wanted.store(shown);
    post();
}

void ActivityWheelRequest::hold(bool shown)
{
    if (shown) {
        ++_holds;
    } else {
        int holds = _holds.load();
        while (holds > 0 && !_holds.compare_exchange_weak(holds, holds - 1)) {
        }
    }
    post();
}

void ActivityWheelRequest::post()
{
    if (_pending.exchange(true))
        return;
    ++_posted;
    cocos2d::Director::getInstance()->getScheduler()->performFunctionInCocosThread([this] { apply(); });
}

void ActivityWheelRequest::apply()
{
    // Counted, then cleared before the wanted state is read: a request
    // stored after the read finds nothing pending and posts again.
    ++_applied;
    _pending.store(false);
    MenuBar* bar = MenuController::getInstance()->menuBar();
    if (!bar)
        return;
    if (_wanted.load() || _holds.load() > 0)
        bar->showActivityWheels();
    else
        bar->hideActivityWheels();
}
