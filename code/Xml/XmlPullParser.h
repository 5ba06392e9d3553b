#pragma once

#include <cstdint>
#include <memory>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Xml/PullEvent.h"

namespace korvane
{

class IStream;

}

namespace korvane::xml
{

class XmlPullParserImpl;

/*! Reads an XML document from a stream as a sequence of events, one per call of next:
 * DocumentStart, the elements and texts in document order, then DocumentEnd, repeated on every
 * later call. After a parse error or a failed stream the events before it stay readable and
 * None follows, on every later call; the current event is then a None event.
 *
 * expat parses on a job worker while the caller consumes, up to 1024 events ahead; when no
 * worker has taken the parse by the time the caller needs events (every worker may be busy,
 * the caller's own among them), the caller parses the document itself, a 4096-byte block
 * whenever it has taken every event so far. Text is
 * delivered without leading and trailing blanks, tabs and line feeds; whitespace-only text is
 * not delivered at all.
 */
class XmlPullParser : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! How long next waits for a silent producer before it looks whether the parse job is gone.
	static constexpr int32_t DefaultWatchdogTimeout = 10000;

	/*! Starts parsing at once. The stream must be readable; it is read from its current
	 * position. A silent producer that is at work (reading a slow stream) is waited for however
	 * long it takes; `watchdogTimeout` only sets how often the wait checks for a producer that
	 * has gone for good, and tests shorten it.
	 */
	explicit XmlPullParser(IStream* stream, int32_t watchdogTimeout = DefaultWatchdogTimeout);

	//! Stops the producer if it still runs and waits for it.
	~XmlPullParser() override;

	XmlPullParser(const XmlPullParser&) = delete;
	XmlPullParser& operator=(const XmlPullParser&) = delete;

	//! Advances to the next event and answers its kind.
	PullEventKind next();

	//! The current event; valid until the next call of next.
	const PullEvent& getEvent() const { return m_event; }

	//! The next call of next delivers the current event again, once per push-back.
	void pushBack() { ++m_pushBackCount; }

private:
	std::unique_ptr<XmlPullParserImpl> m_impl;
	PullEvent m_event;
	int32_t m_pushBackCount = 0;

	// Kept out of next, so that the common call stays small: drops the producer, answers None.
	__attribute__((noinline)) PullEventKind end();
};

}
