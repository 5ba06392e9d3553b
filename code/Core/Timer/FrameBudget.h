#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Core/Timer/TimeLimit.h"

namespace korvane
{

/*! The processor time that every call into scripts of one frame shares, on the thread that runs the
 * frame (the game's main thread): the script contexts' calls over all of the frame's steps and its
 * state changes, and the movies' frames. The frame opens it (Frame); its time counts from the first
 * call it admits, so what the frame does before (a screen's resources made as it is entered) is not
 * counted, and what it does between calls is, which is little beside a budget of seconds. A call
 * about to start asks admit(); one that runs keeps the frame's limit besides its own
 * (TimeLimit::bound), and stops where the frame's time ends. A refused call runs nothing.
 *
 * Calls are made for spenders (Spender: one script's calls), whose time in the frame is measured.
 * When the time runs out, the frame's stop is charged, as the frame closes, to the scripts that spent
 * it: every script whose time reaches an even share of the time the scripts took (divided among the
 * scripts that ran), never to one that took less. Copies of one stored script count as one script,
 * and take one charge together, whichever of them ran. A frame whose scripts took less than half of
 * it charges nobody: its time went elsewhere. The call running as the time runs out, of a script that
 * took less than its share, runs on to it (grace), at most an eighth of the budget (CallShare).
 *
 * Frames of one update loop (Turns) that are spent close together are content that keeps the budget
 * spent: once SpentFramesTolerated of them charged their scripts, a charge is final (the script is
 * switched off, with its copies), and one call of a script may no longer take the rest of the frame,
 * only an eighth of the budget (callSeconds): a call stopped there is final as well. So a script that
 * loops costs such a frame an eighth, not all of it, and content that keeps the budget spent costs
 * SpentFramesTolerated spent frames and an eighth of a budget for each script that loops, however it
 * spreads its spending over scripts and copies. A script whose calls take a few milliseconds never
 * comes near the share. Frames not spent take the spent ones back, one every CalmFramesPerSpentFrame.
 *
 * A frame opened with Turns starts with the spenders whose calls the frames before refused: once the
 * frame spent a quarter of its budget, and while one of them has not had a call admitted in
 * this frame, the calls of those that waited less are refused, the longest waiting first. So no
 * spender's calls wait long behind others that come first in the frame's order, and a frame that
 * spent little refuses nothing. A waiter's precedence lapses once it had its chance: a call came from
 * a spender that asked after it in the frame before, and it made none. A frame closes with one
 * warning for the calls it refused, naming their scripts.
 *
 * Outside a frame (other threads, tools, most tests) there is no budget: calls keep their own limits.
 */
class FrameBudget
{
public:
	class Frame;
	class Spender;
	class Turns;

	//! Frames of an update loop spent close together whose charges are not final; the charges of the next ones are.
	static constexpr uint32_t SpentFramesTolerated = 3;

	//! Frames not spent that take back one of the spent ones: ten seconds of play at 60 frames a second.
	static constexpr uint32_t CalmFramesPerSpentFrame = 600;

	/*! The budget divided by this is what one call may take beyond the frame's end (grace) and, while
	 * frames are spent close together, in all. An eighth: fifty times a light script's call (a few
	 * milliseconds) and more, and no call runs over the frame by more than the grace does.
	 */
	static constexpr uint32_t CallShare = 8;

	//! The budget of the frame open on the calling thread, or null.
	static FrameBudget* current();

	//! For a call about to start that no script owns (a movie's frame): false once it may not start, and the call is counted as refused.
	bool admit();

	/*! For an outermost call of the spender about to start: false once the budget is spent, or while
	 * a spender that waited longer has not had its turn; the call is then counted as refused. Inline
	 * for the calls of a spender that called before in the frame, while no one waits: every event.
	 */
	bool admit(const std::shared_ptr<Spender>& spender);

	//! An admitted call of the spender ended, having taken `nanoseconds` (as its caller measured it).
	void ended(Spender& spender, int64_t nanoseconds);

	/*! For the call of the spender running (for `running` nanoseconds) as the frame's time runs out: the
	 * nanoseconds it may run on for its script to reach an even share of the time the scripts took,
	 * at most an eighth of the budget, and no further than callSeconds() in all; 0 for a script that
	 * reached its share. The frame then ends by that much later; no call starts after it.
	 */
	int64_t grace(Spender& spender, int64_t running);

	/*! Seconds one outermost call of a script may take in this frame, a stop at which switches the
	 * script off: an eighth of the budget while the frames of its update loop are spent close together
	 * (SpentFramesTolerated), else 0, and the call may take the rest of the frame.
	 */
	double callSeconds() const { return m_keptSpent ? m_seconds / CallShare : 0.0; }

	//! True once the frame's time is spent.
	bool spent() { return m_limit.reached(); }

	/*! spent(), read from the processor clock: a call's limit bound to the frame's (TimeLimit::bound)
	 * may see the end up to a tick before spent() does, and the call's stop asks which limit it was.
	 */
	bool spentByClock();

	//! The frame's limit, to bind a call's own to (TimeLimit::bound).
	const TimeLimit& limit() const { return m_limit; }

	double seconds() const { return m_seconds; }

	//! What the budget is of, for the lines about it: "frame", or "load" for a level's loading.
	const wchar_t* what() const { return m_what; }

	//! Calls refused so far.
	uint32_t refused() const { return m_refusedSpent + m_refusedTurn; }

	/*! Gives up the turns of the spenders that waited, and of those refused so far in this frame: a
	 * state change's calls are not made again, and the next state's come in an order of their own.
	 */
	void forgetTurns();

private:
	struct Record
	{
		std::shared_ptr<Spender> spender;
		//! Nanoseconds its admitted calls took.
		int64_t time = 0;
		uint32_t calls = 0;
		uint32_t refused = 0;
		//! Of those, the calls refused that the spender waits to make again (not those of a state change).
		uint32_t waits = 0;
	};

	TimeLimit m_limit;
	double m_seconds = 0.0;
	const wchar_t* m_what = L"frame";
	uint64_t m_serial = 0;
	Turns* m_turns = nullptr;
	//! The frame before of the same update loop, 0 for none.
	uint64_t m_previousSerial = 0;
	//! Opened after SpentFramesTolerated frames of its update loop were spent close together: its charges and its calls' stops are final.
	bool m_keptSpent = false;
	//! Spent by the processor clock before the limit saw it (spentByClock).
	bool m_spentByClock = false;
	std::vector<Record> m_records;
	//! The spenders that waited in the frames before, until each has had its turn.
	std::vector<std::shared_ptr<Spender>> m_waiting;
	//! The longest wait among the spenders in m_waiting that have not had their turn; 0 for none.
	uint32_t m_bar = 0;
	//! One past the furthest place, in the order of the frame before, of a spender that asked in this one.
	uint32_t m_pastPlace = 0;
	uint32_t m_refusedSpent = 0;
	uint32_t m_refusedTurn = 0;

	//! A script that ran in the frame: a spender on its own (`alone`), or the copies of one stored script.
	struct Kin
	{
		uint64_t kin;
		const Spender* alone;
		int64_t time;
		uint32_t copies;

		bool has(const Spender& spender) const;
	};

	Record& record(const std::shared_ptr<Spender>& spender);

	//! The scripts that ran in the frame, with the time each took, and the time of all of them.
	std::vector<Kin> kins(int64_t& outTotal) const;

	bool admitOther(const std::shared_ptr<Spender>& spender);

	uint32_t bar();

	//! As the frame closes: the stop charged, the turns passed on, the refused calls said.
	void close();

	//! True when some script was charged.
	bool charge(bool final);

	//! Whether a spender that waited holds those that waited less back: it has not had its turn, nor its chance.
	bool holdsBack(const Spender& waiting) const;

	void passTurns();

	void sayRefused() const;
};

/*! Whoever makes calls that share a frame's budget: one script's calls (its context). Held shared, by
 * its owner and by the frames and turns that measured it, so that it may outlive its owner.
 */
class FrameBudget::Spender
{
public:
	virtual ~Spender();

	//! The script, for the lines about it: its resource name or its chunk.
	virtual std::wstring name() const = 0;

	/*! A spent frame's stop, charged to the script: one stop, or with `final` as many as switch it off
	 * (the frames before were spent as well).
	 */
	virtual void charge(bool final) = 0;

	//! What a charge falls on: spenders that share it (the copies of one stored script) take one charge a frame.
	virtual const void* account() const { return this; }

	//! Copies of one stored script share their kin and are judged together; 0 for a spender on its own.
	uint64_t getKin() const { return m_kin; }

	void setKin(uint64_t kin) { m_kin = kin; }

	//! Its owner is gone: no frame waits for it any more.
	void retire() { m_retired = true; }

	bool retired() const { return m_retired; }

private:
	friend class FrameBudget;

	uint64_t m_kin = 0;
	//! The frame in which m_slot is its record: its place in the order in which that frame's spenders asked.
	uint64_t m_serial = 0;
	uint32_t m_slot = 0;
	//! Frames in a row in which the spender had calls refused and none admitted.
	uint32_t m_waited = 0;
	bool m_retired = false;
};

/*! What one sequence of frames (an update loop) remembers from frame to frame: the spenders whose
 * calls waited, a spender for the calls that no script owns, and how many frames were spent lately.
 */
class FrameBudget::Turns
{
public:
	Turns();

	~Turns();

	Turns(const Turns&) = delete;
	Turns& operator=(const Turns&) = delete;

private:
	friend class FrameBudget;

	std::vector<std::shared_ptr<Spender>> m_waiting;
	std::shared_ptr<Spender> m_unowned;
	uint64_t m_lastSerial = 0;
	//! Frames that charged their scripts, at most SpentFramesTolerated, less one for every CalmFramesPerSpentFrame frames that did not.
	uint32_t m_spentFrames = 0;
	uint32_t m_calmFrames = 0;
};

inline bool FrameBudget::admit(const std::shared_ptr<Spender>& spender)
{
	if (spender->m_serial != m_serial || m_bar != 0 || spender->m_slot >= m_records.size() || m_limit.reached())
		return admitOther(spender);
	++m_records[spender->m_slot].calls;
	return true;
}

inline void FrameBudget::ended(Spender& spender, int64_t nanoseconds)
{
	if (spender.m_serial == m_serial && spender.m_slot < m_records.size() && nanoseconds > 0)
		m_records[spender.m_slot].time += nanoseconds;
}

//! Opens a budget of `seconds` on the calling thread while it lives; the budget it covered comes back at its end.
class FrameBudget::Frame
{
public:
	explicit Frame(double seconds, Turns* turns = nullptr, const wchar_t* what = L"frame");

	~Frame();

	Frame(const Frame&) = delete;
	Frame& operator=(const Frame&) = delete;

	FrameBudget& budget() { return m_budget; }

private:
	FrameBudget m_budget;
	FrameBudget* m_outer;
};

}
