#pragma once

// Sends the process's standard error to /dev/null while it lives. The MDBTools driver
// prints its complaints there ("File not found", "X is not a table in this database");
// the caller reports them through ComError instead of the user's terminal.
class StderrSilencer {
public:
    StderrSilencer();
    ~StderrSilencer();
    StderrSilencer(const StderrSilencer&) = delete;
    StderrSilencer& operator=(const StderrSilencer&) = delete;

private:
    int m_saved;
};
