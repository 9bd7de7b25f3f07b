#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Shown when UN-JOIN would take the range below its first page.
inline constexpr const char* kCannotUnjoinMessage =
    "Cannot navigate to document before Page 1 of the current link documents";

// Which of the linker's buttons are enabled for the current range.
struct LinkButtons {
    bool unjoin = false;
    bool join = false;
    bool skip = false;
    bool commit = false;
    bool reset = false;
    bool del = false;
    bool done = false;

    bool operator==(const LinkButtons&) const = default;
};

// The linker's link range: a run of consecutive scans of the loaded supplier that the next commit
// ties to one invoice, and the check mark of every scan row. Indices are scan numbers 0 .. n-1;
// a row that does not exist is never marked. The linker dialog shows this state and reports it.
//
// While scans are loaded and a range is started: current = last linked + 1, first linked <= last
// linked, and exactly the rows first linked .. last linked are checked.
class LinkState {
public:
    // A supplier's scans were loaded: n new unchecked rows; current = last linked = first linked = 0,
    // not started.
    void Load(int32_t scanCount);
    // The rows are gone; current and first linked go back to 0, last linked and started stay.
    void ClearScans();

    // START_HERE: a new one-page range at current (no upper bound: past the last scan nothing is
    // checked).
    void Skip();
    // LINK_NEXT: current joins the range (without a started range only current moves on).
    void Join();
    // UNLINK_THIS: the last page leaves the range. False, with nothing changed, when the range
    // would lose its first page (the caller shows kCannotUnjoinMessage and reports nothing).
    bool Unjoin();
    // RESET_LINKS, before its SKIP: back to scan 0, not started, every row unchecked.
    void Reset();

    int32_t Current() const { return m_nCurrent; }
    int32_t LastLinked() const { return m_nLastLinked; }
    int32_t FirstLinked() const { return m_nFirstLinked; }
    bool IsStarted() const { return m_bStarted; }

    int32_t ScanCount() const { return static_cast<int32_t>(m_checked.size()); }
    bool IsChecked(int32_t row) const;
    std::vector<int32_t> CheckedRows() const;
    // The row selected in the list: the last linked scan.
    int32_t SelectedRow() const { return m_nCurrent - 1; }
    // The scan the visible pane shows: the last linked one, or current before a range is started.
    int32_t ShownScan() const { return m_bStarted ? m_nLastLinked : m_nCurrent; }
    // The next candidate, held by the hidden pane.
    int32_t NextScan() const { return m_nCurrent; }

    LinkButtons Buttons() const;

private:
    void Mark(int32_t row, bool checked);
    void UncheckAll();

    int32_t m_nCurrent = 0;
    int32_t m_nLastLinked = 0;
    int32_t m_nFirstLinked = 0;
    bool m_bStarted = false;
    std::vector<bool> m_checked;
};

// "CONTROL_STATE:" with UN-JOIN's and JOIN's enabled digit and caption, then SKIP, COMMIT LINKS and
// RESET: "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1". The captions are those on the buttons.
std::string FormatControlState(const LinkButtons& buttons, const std::string& unjoinCaption = "UN-JOIN",
                               const std::string& joinCaption = "JOIN");

enum class LinkStep { Skip, Join };

// After a DELETE the reloaded supplier starts at scan 0; these steps rebuild the range that had
// current and first linked before it, less the deleted last page.
std::vector<LinkStep> DeleteReplaySteps(int32_t current, int32_t firstLinked);
