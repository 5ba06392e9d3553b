#include <algorithm>
#include <atomic>
#include <utility>
#include "Core/Log/Log.h"
#include "Core/Timer/FrameBudget.h"

namespace korvane
{
namespace
{

thread_local FrameBudget* t_current = nullptr;

std::atomic<uint64_t> s_frames{ 0 };

//! Names a warning lists at most; the rest are counted.
constexpr size_t NamesPerLine = 5;

//! The calls no script owns: a movie's frames. They take turns, and are never charged.
class Unowned : public FrameBudget::Spender
{
public:
	std::wstring name() const override { return L"movie frames"; }

	void charge(bool) override {}
};

int64_t milliseconds(int64_t nanoseconds)
{
	return nanoseconds / 1'000'000;
}

}

FrameBudget::Spender::~Spender() = default;

FrameBudget::Turns::Turns()
	: m_unowned(std::make_shared<Unowned>())
{
}

FrameBudget::Turns::~Turns() = default;

FrameBudget::Frame::Frame(double seconds, Turns* turns, const wchar_t* what)
	: m_outer(t_current)
{
	m_budget.m_seconds = seconds;
	m_budget.m_what = what;
	// From the first call on: a state entered in this frame makes its resources before its scripts run.
	m_budget.m_limit.startLazily(seconds);
	m_budget.m_serial = ++s_frames;
	m_budget.m_turns = turns;
	if (turns)
	{
		m_budget.m_previousSerial = std::exchange(turns->m_lastSerial, m_budget.m_serial);
		m_budget.m_keptSpent = turns->m_spentFrames >= SpentFramesTolerated;
		m_budget.m_waiting = turns->m_waiting;
		for (const std::shared_ptr<Spender>& waiting : m_budget.m_waiting)
			m_budget.m_bar = std::max(m_budget.m_bar, waiting->m_waited);
	}
	t_current = &m_budget;
}

FrameBudget::Frame::~Frame()
{
	t_current = m_outer;
	m_budget.close();
}

FrameBudget* FrameBudget::current()
{
	return t_current;
}

bool FrameBudget::admit()
{
	if (m_turns)
		return admit(m_turns->m_unowned);
	if (!m_limit.reached())
		return true;
	++m_refusedSpent;
	return false;
}

bool FrameBudget::admitOther(const std::shared_ptr<Spender>& spender)
{
	Record& entry = record(spender);
	// Until a quarter of the budget is spent, the waiters' calls fit whatever comes first.
	if (m_bar > spender->m_waited && m_limit.elapsed() * 4.0 >= m_seconds && bar() > spender->m_waited)
	{
		++entry.refused;
		++entry.waits;
		++m_refusedTurn;
		return false;
	}
	if (m_limit.reached())
	{
		++entry.refused;
		++entry.waits;
		++m_refusedSpent;
		return false;
	}
	++entry.calls;
	return true;
}

int64_t FrameBudget::grace(Spender& spender, int64_t running)
{
	if (spender.m_serial != m_serial || spender.m_slot >= m_records.size())
		return 0;
	running = std::max<int64_t>(running, 0);
	int64_t total = 0;
	const std::vector<Kin> ran = kins(total);
	const auto own = std::find_if(ran.begin(), ran.end(), [&](const Kin& kin) { return kin.has(spender); });
	if (own == ran.end())
		return 0;
	const int64_t share = (total + running) / int64_t(ran.size());
	const int64_t spent = own->time + running;
	// At most an eighth of the budget: the frame ends no later than that after its time. A call that
	// may take only its share in all runs on no further.
	int64_t most = int64_t(m_seconds * 1e9) / CallShare;
	if (m_keptSpent)
		most -= std::min(running, most);
	return spent + TimeLimit::coarseTick() < share ? std::min(share - spent, most) : 0;
}

bool FrameBudget::spentByClock()
{
	if (!m_spentByClock && !m_limit.reached())
		m_spentByClock = m_limit.elapsed() >= m_seconds;
	return m_spentByClock || m_limit.wasReached();
}

void FrameBudget::forgetTurns()
{
	for (const std::shared_ptr<Spender>& waiting : m_waiting)
		waiting->m_waited = 0;
	m_waiting.clear();
	m_bar = 0;
	if (m_turns)
		m_turns->m_waiting.clear();
	for (Record& entry : m_records)
		entry.waits = 0;
}

FrameBudget::Record& FrameBudget::record(const std::shared_ptr<Spender>& spender)
{
	if (spender->m_serial != m_serial || spender->m_slot >= m_records.size() || m_records[spender->m_slot].spender != spender)
	{
		if (m_previousSerial != 0 && spender->m_serial == m_previousSerial)
			m_pastPlace = std::max(m_pastPlace, spender->m_slot + 1);
		spender->m_serial = m_serial;
		spender->m_slot = uint32_t(m_records.size());
		m_records.push_back(Record{ spender });
	}
	return m_records[spender->m_slot];
}

bool FrameBudget::Kin::has(const Spender& spender) const
{
	return spender.getKin() == kin && (kin != 0 || &spender == alone);
}

std::vector<FrameBudget::Kin> FrameBudget::kins(int64_t& outTotal) const
{
	std::vector<Kin> ran;
	outTotal = 0;
	for (const Record& entry : m_records)
	{
		if (entry.calls == 0 || (m_turns && entry.spender == m_turns->m_unowned))
			continue;
		auto found = std::find_if(ran.begin(), ran.end(), [&](const Kin& kin) { return kin.has(*entry.spender); });
		if (found == ran.end())
		{
			const uint64_t kin = entry.spender->getKin();
			found = ran.insert(ran.end(), Kin{ kin, kin == 0 ? entry.spender.get() : nullptr, 0, 0 });
		}
		found->time += entry.time;
		++found->copies;
		outTotal += entry.time;
	}
	return ran;
}

uint32_t FrameBudget::bar()
{
	m_bar = 0;
	for (const std::shared_ptr<Spender>& waiting : m_waiting)
	{
		if (holdsBack(*waiting))
			m_bar = std::max(m_bar, waiting->m_waited);
	}
	return m_bar;
}

bool FrameBudget::holdsBack(const Spender& waiting) const
{
	if (waiting.retired())
		return false;
	if (waiting.m_serial == m_serial && waiting.m_slot < m_records.size())
		return m_records[waiting.m_slot].calls == 0;
	// Its record is still the frame before's: a spender that asked after it there has asked in this
	// frame, and it has not. The frame's order is its entities' order, which holds from frame to frame.
	return waiting.m_serial != m_previousSerial || waiting.m_slot + 1 >= m_pastPlace;
}

void FrameBudget::close()
{
	// Frames spent close together are content that keeps the budget spent: its charges are final.
	const bool charged = (m_limit.wasReached() || m_spentByClock) && charge(m_keptSpent);
	if (m_turns)
	{
		if (charged)
		{
			// Kept at the number that makes charges final, so that one calm spell ends it whatever came before.
			m_turns->m_spentFrames = std::min(m_turns->m_spentFrames + 1, SpentFramesTolerated);
			m_turns->m_calmFrames = 0;
		}
		else if (m_turns->m_spentFrames > 0 && ++m_turns->m_calmFrames >= CalmFramesPerSpentFrame)
		{
			--m_turns->m_spentFrames;
			m_turns->m_calmFrames = 0;
		}
		passTurns();
	}
	sayRefused();
}

bool FrameBudget::charge(bool final)
{
	int64_t total = 0;
	const std::vector<Kin> ran = kins(total);
	const int64_t budget = int64_t(m_seconds * 1e9);
	if (ran.empty() || total * 2 < budget)
		return false;
	// A short call is measured by the coarse clock, within its tick: a script that took an even share is not let off by it.
	const int64_t share = total / int64_t(ran.size());
	const int64_t tick = TimeLimit::coarseTick();
	bool charged = false;
	for (const Kin& kin : ran)
	{
		if (kin.time + tick < share)
			continue;
		charged = true;
		bool said = false;
		// The copies of a script share what a charge falls on: the script takes one charge.
		std::vector<const void*> accounts;
		for (const Record& entry : m_records)
		{
			if (entry.calls == 0 || !kin.has(*entry.spender))
				continue;
			if (std::find(accounts.begin(), accounts.end(), entry.spender->account()) != accounts.end())
				continue;
			accounts.push_back(entry.spender->account());
			if (!said)
			{
				const std::wstring copies = kin.copies > 1 ? L", " + std::to_wstring(kin.copies) + L" copies" : std::wstring();
				log::warning << L"Script charged with the " << m_what << L"'s stop; it took " << milliseconds(kin.time) << L" ms of the " << m_what << L"'s "
							 << m_seconds << L" s of script time, an even share being " << milliseconds(share) << L" ms (script \""
							 << entry.spender->name() << L"\"" << copies << L")" << Endl;
				said = true;
			}
			entry.spender->charge(final);
		}
	}
	return charged;
}

void FrameBudget::passTurns()
{
	std::vector<std::pair<std::shared_ptr<Spender>, uint32_t>> starved;
	for (const Record& entry : m_records)
	{
		if (entry.waits > 0 && entry.calls == 0 && !entry.spender->retired())
			starved.emplace_back(entry.spender, entry.spender->m_waited + 1);
	}
	for (const std::shared_ptr<Spender>& waiting : m_turns->m_waiting)
		waiting->m_waited = 0;
	for (const Record& entry : m_records)
		entry.spender->m_waited = 0;
	m_turns->m_waiting.clear();
	for (auto& [spender, waited] : starved)
	{
		spender->m_waited = waited;
		m_turns->m_waiting.push_back(std::move(spender));
	}
	// The longest waiting first, so that a frame's bar falls in steps.
	std::stable_sort(m_turns->m_waiting.begin(), m_turns->m_waiting.end(),
		[](const std::shared_ptr<Spender>& a, const std::shared_ptr<Spender>& b) { return a->m_waited > b->m_waited; });
}

void FrameBudget::sayRefused() const
{
	if (m_refusedSpent + m_refusedTurn == 0)
		return;
	std::wstring names;
	size_t named = 0;
	size_t unnamed = 0;
	for (const Record& entry : m_records)
	{
		if (entry.refused == 0)
			continue;
		if (named == NamesPerLine)
		{
			++unnamed;
			continue;
		}
		names += (named++ == 0 ? L"; not run: \"" : L", \"") + entry.spender->name() + L"\" (" + std::to_wstring(entry.refused) + L")";
	}
	if (unnamed > 0)
		names += L" and " + std::to_wstring(unnamed) + L" more";
	if (m_refusedSpent > 0)
		log::warning << L"Script calls not run; the " << m_what << L"'s " << m_seconds << L" s of script time were spent (" << refused() << L" calls)" << names << Endl;
	else
		log::warning << L"Script calls not run; scripts that waited in the frames before came first (" << m_refusedTurn << L" calls)" << names << Endl;
}

}
