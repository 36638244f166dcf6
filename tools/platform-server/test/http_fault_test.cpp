/*
 * Checks ParseHttpFault, which reads status and delay lines into a fault or refuses the text, and
 * checks the sidecar file's name.
 */
#include "platform/http_fault.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(HttpFault, ReadsStatusAndDelay) {
    const struct {
        const char* text;
        bool ok;
        int status, delayMs;
    } cases[] = {
        {"status = 500\n", true, 500, 0},
        {"# slow\r\ndelay=250\r\n", true, 0, 250},
        {"status = 404\ndelay = 60000\n", true, 404, 60000},
        {"", true, 0, 0},
        {"status = 99\n", false, 0, 0},
        {"status = 600\n", false, 0, 0},
        {"delay = 60001\n", false, 0, 0},
        {"delay = -1\n", false, 0, 0},
        {"status = 5x\n", false, 0, 0},
        {"colour = red\n", false, 0, 0},
        {"status\n", false, 0, 0},
    };
    // An empty text is a fault with status and delay 0; 99 and 600 fall outside the status range,
    // -1 and 60001 outside the delay range, and unknown or valueless keys refuse the whole text.
    for (const auto& c : cases) {
        const auto fault = ParseHttpFault(c.text);
        ASSERT_EQ(fault.has_value(), c.ok) << c.text;
        if (!fault) continue;
        EXPECT_EQ(fault->status, c.status) << c.text;
        EXPECT_EQ(fault->delayMs, c.delayMs) << c.text;
    }
    EXPECT_EQ(HttpFaultFile("www/a.txt").filename(), "a.txt.fault");
}
