// Winsock 2.2 for the lifetime of the object.
#pragma once

namespace netbase {

class use_winsock {
public:
    use_winsock();  // throws win_exception (10092 when only an older version is offered)
    ~use_winsock();
    use_winsock(const use_winsock&) = delete;
    use_winsock& operator=(const use_winsock&) = delete;
};

}  // namespace netbase
