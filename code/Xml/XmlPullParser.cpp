/*
 * Hands out the events that XmlPullParserImpl produces, one per call, and keeps the current one so
 * that it can be repeated.
 */
#include "Core/Io/IStream.h"
#include "Xml/XmlPullParser.h"
#include "Xml/XmlPullParserImpl.h"

namespace korvane::xml
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.xml.XmlPullParser", XmlPullParser, Object)

XmlPullParser::XmlPullParser(IStream* stream, int32_t watchdogTimeout)
	: m_impl(std::make_unique<XmlPullParserImpl>(stream, watchdogTimeout))
{
}

XmlPullParser::~XmlPullParser() = default;

PullEventKind XmlPullParser::next()
{
	if (m_pushBackCount > 0)
	{
		--m_pushBackCount;
		return m_event.kind;
	}
	// DocumentEnd stays the current event, so later calls repeat it without asking the producer.
	if (m_event.kind == PullEventKind::DocumentEnd)
		return PullEventKind::DocumentEnd;
	// end has dropped the producer, so None is final.
	if (!m_impl)
		return PullEventKind::None;

	if (!m_impl->take(m_event))
		return end();
	return m_event.kind;
}

PullEventKind XmlPullParser::end()
{
	// The current event becomes None too, so that a push-back repeats the end.
	m_impl.reset();
	m_event = PullEvent();
	return PullEventKind::None;
}

}
