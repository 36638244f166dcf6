// The connection attempts of one transaction: a failed connect is tried
// again at once, at most six times, so a transaction makes at most seven.
#pragma once

class ConnectAttempts {
public:
    static constexpr int kRetries = 6;
    enum class Next { login, retry, give_up };

    // A transaction's first attempt.
    void First() { retries_ = 0; }
    // What the result of the current attempt (0 = connected) leads to.
    Next OnResult(int result) {
        if (result == 0) return Next::login;
        if (retries_ >= kRetries) {
            retries_ = 0;
            return Next::give_up;
        }
        ++retries_;
        return Next::retry;
    }

private:
    int retries_ = 0;
};
