#pragma once

#include "ScanDevice.h"

#include <deque>
#include <functional>
#include <vector>

// A scripted device: each start takes the next page script; a page is its parameters and the
// reads it answers (data blocks, then EOF unless a status ends it).
class FakeScanDevice : public ScanDevice {
public:
    struct Block {
        SANE_Status status;
        std::vector<uint8_t> data;
    };
    struct Page {
        SANE_Status startStatus = SANE_STATUS_GOOD;
        SANE_Parameters parameters {};
        std::deque<Block> reads;
    };

    SANE_Status Start() override;
    SANE_Status GetParameters(SANE_Parameters& parameters) override;
    SANE_Status Read(uint8_t* buffer, int maxLength, int& length) override;
    void Cancel() override;
    void Abandon() override;

    std::deque<Page> pages;
    int starts = 0;
    int readCalls = 0;
    int cancels = 0;
    // Cancel between a successful start and its first read: what hangs SANE's test backend.
    bool cancelledBeforeRead = false;
    // Runs inside every cancel, after it was counted: a device whose cancel does not return.
    std::function<void()> onCancel;
    // Runs at the start of every read: a device that keeps a read waiting.
    std::function<void()> onRead;
    // Runs when the device is abandoned: what lets a waiting call return.
    std::function<void()> onAbandon;
    int abandons = 0;

private:
    Page m_current;
    bool m_started = false;
    bool m_readSinceStart = false;
};

// Parameters of a one-frame page.
SANE_Parameters GrayParameters(int width, int lines, int depth);
