#pragma once

// Callbacks and call results. A callback object registers for one callback number and is run
// for every answer of that number; a call result waits for the answer to one request, known by
// the handle the request returned, and is unregistered before it runs. Both run only inside
// SteamAPI_RunCallbacks, on the thread that calls it.

#include <atomic>
#include "Platform/Steam/SteamTypes.h"

class CCallbackBase
{
public:
	virtual ~CCallbackBase() = default;

	//! A callback's answer.
	virtual void Run(void* payload) = 0;

	//! A call result's answer; ioFailure when the answer could not be had.
	virtual void Run(void* payload, bool ioFailure, SteamAPICall_t call) = 0;

	virtual int GetCallbackSizeBytes() = 0;
};

void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackNumber);
void SteamAPI_UnregisterCallback(CCallbackBase* callback);
void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call);

//! Registered for its payload's callback number from construction to destruction.
template <typename Owner, typename Payload>
class CCallback final : private CCallbackBase
{
public:
	using Handler = void (Owner::*)(Payload*);

	CCallback(Owner* owner, Handler handler) : m_owner(owner), m_handler(handler)
	{
		SteamAPI_RegisterCallback(this, Payload::k_iCallback);
	}

	~CCallback() override { SteamAPI_UnregisterCallback(this); }

	CCallback(const CCallback&) = delete;
	CCallback& operator=(const CCallback&) = delete;

private:
	Owner* m_owner;
	Handler m_handler;

	void Run(void* payload) override { (m_owner->*m_handler)(static_cast<Payload*>(payload)); }

	void Run(void* payload, bool, SteamAPICall_t) override { Run(payload); }

	int GetCallbackSizeBytes() override { return int(sizeof(Payload)); }
};

//! Waits for the answer to one request at a time; Set replaces the request waited for.
template <typename Owner, typename Payload>
class CCallResult final : private CCallbackBase
{
public:
	using Handler = void (Owner::*)(Payload*, bool ioFailure);

	CCallResult() = default;

	~CCallResult() override { Cancel(); }

	CCallResult(const CCallResult&) = delete;
	CCallResult& operator=(const CCallResult&) = delete;

	void Set(SteamAPICall_t call, Owner* owner, Handler handler)
	{
		Cancel();
		m_owner = owner;
		m_handler = handler;
		if (call != k_uAPICallInvalid)
		{
			m_call.store(call);
			SteamAPI_RegisterCallResult(this, call);
		}
	}

	bool IsActive() const { return m_call.load() != k_uAPICallInvalid; }

	void Cancel()
	{
		const SteamAPICall_t call = m_call.exchange(k_uAPICallInvalid);
		if (call != k_uAPICallInvalid)
			SteamAPI_UnregisterCallResult(this, call);
	}

private:
	std::atomic<SteamAPICall_t> m_call{ k_uAPICallInvalid };
	Owner* m_owner = nullptr;
	Handler m_handler = nullptr;

	void Run(void*) override {}

	void Run(void* payload, bool ioFailure, SteamAPICall_t call) override
	{
		// The registration is gone already; a stale answer of an earlier request is ignored.
		SteamAPICall_t expected = call;
		if (m_call.compare_exchange_strong(expected, k_uAPICallInvalid))
			(m_owner->*m_handler)(static_cast<Payload*>(payload), ioFailure);
	}

	int GetCallbackSizeBytes() override { return int(sizeof(Payload)); }
};
