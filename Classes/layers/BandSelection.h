#pragma once

#include "HardwareInfo.h"

// The four band flags of the per-band pane layers (traces, waterfall, its
// touch layer): which band's store the layer shows. The scene leaves exactly
// one set; a layer visits the set ones in the order 2.4 GHz, 5 GHz, 6 GHz,
// sub-1 GHz.
class BandSelection {
public:
    void setBandSub1GHz(bool on) { _showSub1GHz = on; }
    void setBand2_4GHz(bool on) { _show2_4GHz = on; }
    void setBand5GHz(bool on) { _show5GHz = on; }
    void setBand6GHz(bool on) { _show6GHz = on; }

    // fn(k) for each set band, k the HardwareInfo band index, in the order
    // 2.4 GHz, 5 GHz, 6 GHz, sub-1 GHz.
    template <typename Fn>
    void forEachBand(Fn fn) const
    {
        if (_show2_4GHz)
            fn(HardwareInfo::Band2_4GHz);
        if (_show5GHz)
            fn(HardwareInfo::Band5GHz);
        if (_show6GHz)
            fn(HardwareInfo::Band6GHz);
        if (_showSub1GHz)
            fn(HardwareInfo::Sub1GHz);
    }

protected:
    void setAllBands(bool on) { _showSub1GHz = _show2_4GHz = _show5GHz = _show6GHz = on; }

private:
    bool _showSub1GHz = false;
    bool _show2_4GHz = false;
    bool _show5GHz = false;
    bool _show6GHz = false;
};
