#include <expat.h>
#include <algorithm>
#include <sched.h>
#include <type_traits>
#include "Core/Io/IStream.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Core/Thread/FunctorMember.h"
#include "Core/Thread/JobManager.h"
#include "Xml/XmlPullParserImpl.h"

static_assert(std::is_same_v<XML_Char, unsigned short>, "expat must be the 16-bit build (XML_UNICODE, libexpatw)");

namespace korvane::xml
{
namespace
{

void assign(std::wstring& out, const XML_Char* text, size_t length)
{
	out.resize(length);
	for (size_t i = 0; i < length; ++i)
		out[i] = wchar_t(text[i]);
}

void assign(std::wstring& out, const XML_Char* text)
{
	size_t length = 0;
	while (text[length])
		++length;
	assign(out, text, length);
}

bool isTrimmed(XML_Char c)
{
	return c == ' ' || c == '\t' || c == '\n';
}

// How often the consumer looks for a new batch before it sleeps on the signal. Waking a
// sleeping thread costs far more than the producer needs for a batch, and a ring that runs
// full while the consumer wakes stalls the producer.
const int ConsumerSpins = 2000;

// How many slots ahead the producer fetches the slots it will fill.
const int32_t PrefetchDistance = 8;

// How often a producer facing a full ring looks again before it yields the processor.
const uint32_t ProducerSpins = 64;

void pause()
{
#if defined(__x86_64__) || defined(__i386__)
	__builtin_ia32_pause();
#else
	sched_yield();
#endif
}

/*! expat knows no "Windows-1252"; such documents are read with bytes standing for the code
 * points of the same value. Every other encoding expat does not know is refused.
 */
int XMLCALL onUnknownEncoding(void* handlerData, const XML_Char* name, XML_Encoding* info)
{
	std::wstring encoding;
	assign(encoding, name);
	if (core::compareIgnoreCase(encoding, L"Windows-1252") != 0)
		return XML_STATUS_ERROR;
	for (int i = 0; i < 256; ++i)
		info->map[i] = i;
	info->data = nullptr;
	info->convert = nullptr;
	info->release = nullptr;
	return XML_STATUS_OK;
}

}

XmlPullParserImpl::XmlPullParserImpl(IStream* stream, int32_t watchdogTimeout)
	: m_stream(stream)
	, m_ring(RingSize)
	, m_watchdogTimeout(watchdogTimeout)
{
	m_ring[0].event.kind = PullEventKind::DocumentStart;
	m_localWriteIndex = 1;
	m_writeIndex.store(1, std::memory_order_release);

	if (!stream || !stream->canRead())
	{
		log::error << L"XML parse failed; stream not readable" << Endl;
		m_producerDone.store(true, std::memory_order_release);
		return;
	}

	m_parser = XML_ParserCreate(nullptr);
	Functor* functor = m_parser ? bindFunctor(this, &XmlPullParserImpl::parse) : nullptr;
	if (!functor)
	{
		log::error << L"XML parse failed; unable to create the parser" << Endl;
		m_producerDone.store(true, std::memory_order_release);
		return;
	}
	XML_SetUserData(m_parser, this);
	XML_SetElementHandler(m_parser, &XmlPullParserImpl::onStartElement, &XmlPullParserImpl::onEndElement);
	XML_SetCharacterDataHandler(m_parser, &XmlPullParserImpl::onCharacterData);
	XML_SetUnknownEncodingHandler(m_parser, &onUnknownEncoding, nullptr);

	m_job = functor;
	JobManager::getInstance().add(m_job);
}

XmlPullParserImpl::~XmlPullParserImpl()
{
	m_stop.store(true, std::memory_order_release);
	// A job that no worker has taken yet may never be taken (this may be the last free worker).
	if (!m_job.isFinished())
		JobManager::getInstance().cancel(m_job);
	m_job.wait();
	if (m_parser)
		XML_ParserFree(m_parser);
}

bool XmlPullParserImpl::take(PullEvent& outEvent)
{
	for (;;)
	{
		const int32_t read = m_readIndex.load(std::memory_order_relaxed);
		if (read == m_knownWriteIndex)
			m_knownWriteIndex = m_writeIndex.load(std::memory_order_acquire);
		if (read != m_knownWriteIndex)
		{
			PullEvent& slot = m_ring[read].event;
			outEvent.kind = slot.kind;
			outEvent.value.swap(slot.value);
			outEvent.attributes.swap(slot.attributes);
			m_readIndex.store((read + 1) % RingSize, std::memory_order_release);
			return true;
		}

		// The producer marks itself done only after its last commit, so an empty ring seen
		// after that stays empty.
		if (m_producerDone.load(std::memory_order_acquire))
		{
			if (read != m_writeIndex.load(std::memory_order_acquire))
				continue;
			return false;
		}

		// No worker has taken the parse job: perhaps none ever will, when every worker is busy
		// (this consumer's own among them). Parse here instead of waiting for it.
		int32_t producer = m_producer.load(std::memory_order_acquire);
		if (producer == NotStarted && m_producer.compare_exchange_strong(producer, OnConsumer, std::memory_order_acq_rel))
			producer = OnConsumer;
		if (producer == OnConsumer)
		{
			parseInline();
			continue;
		}

		bool arrived = false;
		for (int spin = 0; spin < ConsumerSpins && !arrived; ++spin)
		{
			pause();
			arrived = read != m_writeIndex.load(std::memory_order_acquire) ||
				m_producerDone.load(std::memory_order_relaxed);
		}
		if (arrived)
			continue;

		// Reset, announce the wait, then look again: the producer either sees the announcement
		// and sets the signal, or its events are seen here.
		m_eventSignal.reset();
		m_consumerWaiting.store(true, std::memory_order_relaxed);
		std::atomic_thread_fence(std::memory_order_seq_cst);
		if (read != m_writeIndex.load(std::memory_order_acquire) || m_producerDone.load(std::memory_order_acquire))
		{
			m_consumerWaiting.store(false, std::memory_order_relaxed);
			continue;
		}

		// A quiet producer is no reason to give up: it may wait for a worker or for a slow
		// stream. The timed wait is a watchdog for a job that ended without saying so (taken
		// off the queue unrun when the job manager went away).
		const bool signalled = m_eventSignal.wait(m_watchdogTimeout);
		m_consumerWaiting.store(false, std::memory_order_relaxed);
		if (!signalled && m_job.isFinished() && !m_producerDone.load(std::memory_order_acquire) &&
			read == m_writeIndex.load(std::memory_order_acquire))
			return false;
	}
}

void XmlPullParserImpl::parse()
{
	// The consumer took the parse over before this worker came.
	int32_t expected = NotStarted;
	if (!m_producer.compare_exchange_strong(expected, OnWorker, std::memory_order_acq_rel))
		return;

	while (m_parser && !m_stop.load(std::memory_order_acquire))
	{
		if (!parseStep(BlockSize))
			break;
	}
	publish();
	m_producerDone.store(true, std::memory_order_release);
	m_eventSignal.set();
}

void XmlPullParserImpl::parseInline()
{
	// Producer and consumer are one thread now: every step starts on an empty ring and its slice
	// cannot fill it, so the step never waits for room.
	if (m_parser && parseStep(InlineSlice) && m_parser)
		return;
	publish();
	m_producerDone.store(true, std::memory_order_release);
}

void XmlPullParserImpl::wakeConsumer()
{
	std::atomic_thread_fence(std::memory_order_seq_cst);
	if (m_consumerWaiting.load(std::memory_order_relaxed))
		m_eventSignal.set();
}

bool XmlPullParserImpl::parseStep(int32_t slice)
{
	if (m_finalFed)
	{
		if (PullEvent* event = beginEvent())
		{
			event->kind = PullEventKind::DocumentEnd;
			event->attributes.clear();
			commitEvent();
		}
		XML_ParserFree(m_parser);
		m_parser = nullptr;
		return true;
	}

	if (m_bufferUsed == m_bufferFilled)
	{
		int32_t count = m_stream->read(m_buffer.data(), BlockSize);
		// A failing stream ends the data like a short read; expat judges what arrived.
		if (count < 0)
			count = 0;
		m_endOfData = count < BlockSize;
		m_bufferUsed = 0;
		m_bufferFilled = count;
	}

	const int32_t piece = std::min(slice, m_bufferFilled - m_bufferUsed);
	const bool final = m_endOfData && m_bufferUsed + piece == m_bufferFilled;
	const bool parsed = XML_Parse(m_parser, reinterpret_cast<const char*>(m_buffer.data() + m_bufferUsed), int(piece),
		final ? 1 : 0) == XML_STATUS_OK;
	m_bufferUsed += piece;
	m_finalFed = final;
	// Everything the block gave is handed over before the next read, which may wait for a slow
	// stream; the consumer is woken once per block rather than per event.
	publish();
	wakeConsumer();
	if (parsed)
		return true;
	// A parse that we stopped ourselves is no error of the document.
	if (!m_stop.load(std::memory_order_acquire))
		log::error << L"XML parse error" << Endl;
	return false;
}

PullEvent* XmlPullParserImpl::beginEvent()
{
	const int32_t write = m_localWriteIndex;
	const int32_t next = (write + 1) % RingSize;
	// The producer never blocks on a system object: with the ring full it yields until the
	// consumer frees a slot or goes away. The consumer is usually draining already, so it
	// looks again a few times first.
	uint32_t spins = 0;
	while (next == m_knownReadIndex)
	{
		m_knownReadIndex = m_readIndex.load(std::memory_order_acquire);
		if (next != m_knownReadIndex)
			break;
		if (m_stop.load(std::memory_order_acquire))
			return nullptr;
		publish();
		wakeConsumer();
		if (++spins % ProducerSpins == 0)
			sched_yield();
		else
			pause();
	}

	// The slots ahead were last written by the consumer: fetch one while this one is filled.
	// Only its address is used, as the consumer may still be taking it.
	__builtin_prefetch(&m_ring[(write + PrefetchDistance) % RingSize], 1);

	// Clearing keeps the strings' storage for the next fill. The attributes are left to the
	// caller, which sets them for every kind.
	PullEvent& event = m_ring[write].event;
	event.kind = PullEventKind::None;
	event.value.clear();
	return &event;
}

void XmlPullParserImpl::commitEvent()
{
	m_localWriteIndex = (m_localWriteIndex + 1) % RingSize;
	if (++m_unpublished == PublishBatch)
		publish();
}

void XmlPullParserImpl::publish()
{
	m_unpublished = 0;
	m_writeIndex.store(m_localWriteIndex, std::memory_order_release);
}

void XmlPullParserImpl::flushText()
{
	if (m_pendingText.empty())
		return;

	size_t first = 0;
	size_t last = m_pendingText.size();
	while (first < last && isTrimmed(m_pendingText[first]))
		++first;
	while (last > first && isTrimmed(m_pendingText[last - 1]))
		--last;

	if (first < last)
	{
		if (PullEvent* event = beginEvent())
		{
			event->kind = PullEventKind::Text;
			assign(event->value, m_pendingText.data() + first, last - first);
			event->attributes.clear();
			commitEvent();
		}
	}
	m_pendingText.clear();
}

PullEvent* XmlPullParserImpl::beginElementEvent(PullEventKind kind, const XML_Char* name)
{
	flushText();
	PullEvent* event = beginEvent();
	if (!event)
	{
		XML_StopParser(m_parser, XML_FALSE);
		return nullptr;
	}
	event->kind = kind;
	assign(event->value, name);
	return event;
}

void XmlPullParserImpl::onStartElement(void* userData, const XML_Char* name, const XML_Char** attributes)
{
	auto* self = static_cast<XmlPullParserImpl*>(userData);
	PullEvent* event = self->beginElementEvent(PullEventKind::ElementStart, name);
	if (!event)
		return;

	size_t count = 0;
	while (attributes[2 * count])
		++count;
	// Resizing rather than clearing keeps the storage of the pairs that stay.
	event->attributes.resize(count);
	for (size_t i = 0; i < count; ++i)
	{
		assign(event->attributes[i].first, attributes[2 * i]);
		assign(event->attributes[i].second, attributes[2 * i + 1]);
	}
	self->commitEvent();
}

void XmlPullParserImpl::onEndElement(void* userData, const XML_Char* name)
{
	auto* self = static_cast<XmlPullParserImpl*>(userData);
	if (PullEvent* event = self->beginElementEvent(PullEventKind::ElementEnd, name))
	{
		event->attributes.clear();
		self->commitEvent();
	}
}

void XmlPullParserImpl::onCharacterData(void* userData, const XML_Char* characters, int length)
{
	static_cast<XmlPullParserImpl*>(userData)->m_pendingText.append(characters, size_t(length));
}

}
