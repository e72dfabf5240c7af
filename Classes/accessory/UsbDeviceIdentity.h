#pragma once

// What the bus says about one device before it is opened.
struct UsbDeviceIdentity {
    int vendorId = -1;
    int productId = -1;
    int busNumber = 0;
    int address = 0;
    int deviceClass = 0;
    int deviceSubClass = 0;
    int serialIndex = 0;
};
