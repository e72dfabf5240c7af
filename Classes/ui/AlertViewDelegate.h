#pragma once

class AlertViewLayer;

// The owner of an alert learns through this which button closed it: the
// further buttons count from 0 in the order given, the cancel button and a
// dismissal by code report -1.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;

    virtual void alertViewClickedButton(AlertViewLayer* alert, int index)
    {
        (void)alert;
        (void)index;
    }
};
