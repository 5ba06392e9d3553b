#include <expat.h>
#include <algorithm>
#include <cstring>
#include <sched.h>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

size_t lengthOf(const XML_Char* text)
{
	size_t length = 0;
	while (text[length])
		++length;
	return length;
}

#if defined(__SSE2__)
static_assert(sizeof(wchar_t) == 4);

__attribute__((always_inline)) inline void widen8(wchar_t* target, const XML_Char* text)
{
	const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
	const __m128i zero = _mm_setzero_si128();
	_mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_unpacklo_epi16(units, zero));
	_mm_storeu_si128(reinterpret_cast<__m128i*>(target + 4), _mm_unpackhi_epi16(units, zero));
}

__attribute__((always_inline)) inline void widen4(wchar_t* target, const XML_Char* text)
{
	const __m128i units = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
	_mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_unpacklo_epi16(units, _mm_setzero_si128()));
}
#endif

__attribute__((always_inline)) inline void widen(std::wstring& out, const XML_Char* text, size_t length)
{
	out.resize(length);
	wchar_t* target = out.data();
#if defined(__SSE2__)
	// Eight or four units at a time, each zero-extended to 32 bits; the last group overlaps the
	// one before it instead of ending in a loop of single units, as most names and texts are short.
	if (length >= 8)
	{
		for (size_t i = 0; i + 8 <= length; i += 8)
			widen8(target + i, text + i);
		if (length % 8 != 0)
			widen8(target + length - 8, text + length - 8);
		return;
	}
	if (length >= 4)
	{
		widen4(target, text);
		widen4(target + length - 4, text + length - 4);
		return;
	}
#endif
	for (size_t i = 0; i < length; ++i)
		target[i] = wchar_t(text[i]);
}

// Copies `length` units; short copies, the common ones, stay inline as a few overlapping moves.
__attribute__((always_inline)) inline void copyUnits(XML_Char* target, const XML_Char* text, size_t length)
{
	if (length >= 8)
	{
		if (length > 16)
		{
			std::memcpy(target, text, length * sizeof(XML_Char));
			return;
		}
		uint64_t a[2], b[2];
		std::memcpy(a, text, 16);
		std::memcpy(b, text + length - 8, 16);
		std::memcpy(target, a, 16);
		std::memcpy(target + length - 8, b, 16);
		return;
	}
	if (length >= 4)
	{
		uint64_t a, b;
		std::memcpy(&a, text, 8);
		std::memcpy(&b, text + length - 4, 8);
		std::memcpy(target, &a, 8);
		std::memcpy(target + length - 4, &b, 8);
		return;
	}
	for (size_t i = 0; i < length; ++i)
		target[i] = text[i];
}

// An event's first shape entry: its kind and, above the kind's eight bits, its attribute count.
uint32_t head(PullEventKind kind, size_t attributeCount)
{
	return uint32_t(kind) | uint32_t(attributeCount) << 8;
}

bool isTrimmed(XML_Char c)
{
	return c == ' ' || c == '\t' || c == '\n';
}

// How often the consumer looks for a new batch before it sleeps on the signal. Waking a
// sleeping thread costs far more than the producer needs for a batch, and a ring that runs
// full while the consumer wakes stalls the producer.
const int ConsumerSpins = 2000;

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
	widen(encoding, name, lengthOf(name));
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
	uint32_t* first = m_ring[0].shape.extend(2);
	first[0] = head(PullEventKind::DocumentStart, 0);
	first[1] = 0;
	m_localWriteIndex = 1;
	m_batch = &m_ring[1];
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

template <typename T>
__attribute__((noinline)) void XmlPullParserImpl::Units<T>::grow(size_t needed)
{
	const size_t grownCapacity = std::max(needed, std::max<size_t>(2 * capacity, 1024));
	std::unique_ptr<T[]> grown = std::make_unique_for_overwrite<T[]>(grownCapacity);
	if (size != 0)
		std::memcpy(grown.get(), data.get(), size * sizeof(T));
	data = std::move(grown);
	capacity = grownCapacity;
}

bool XmlPullParserImpl::take(PullEvent& outEvent)
{
	if (!m_readShape && !nextBatch())
		return false;

	const uint32_t* shape = m_readShape;
	const XML_Char* characters = m_readCharacters;
	outEvent.kind = PullEventKind(shape[0] & 0xFF);
	widen(outEvent.value, characters, shape[1]);
	characters += shape[1];
	const uint32_t count = shape[0] >> 8;
	if (count != 0 || !outEvent.attributes.empty())
		characters = takeAttributes(outEvent.attributes, shape + 2, count, characters);

	m_readShape = shape + 2 + 2 * size_t(count);
	m_readCharacters = characters;
	// The batch goes back to the producer as soon as its last event is out.
	if (m_readShape == m_readShapeEnd)
	{
		m_readShape = nullptr;
		m_readIndex.store((m_readIndex.load(std::memory_order_relaxed) + 1) % RingSize, std::memory_order_release);
	}
	return true;
}

const XML_Char* XmlPullParserImpl::takeAttributes(std::vector<PullEvent::Attribute>& attributes, const uint32_t* lengths,
	uint32_t count, const XML_Char* characters)
{
	// Attribute pairs are parked rather than destroyed, so that their strings keep their
	// storage for the next element that has attributes.
	if (count == 0 ? !attributes.empty() : attributes.empty())
		attributes.swap(m_spareAttributes);
	if (count == 0)
		return characters;
	attributes.resize(count);
	for (uint32_t i = 0; i < count; ++i)
	{
		widen(attributes[i].first, characters, lengths[2 * i]);
		characters += lengths[2 * i];
		widen(attributes[i].second, characters, lengths[2 * i + 1]);
		characters += lengths[2 * i + 1];
	}
	return characters;
}

bool XmlPullParserImpl::nextBatch()
{
	for (;;)
	{
		if (!m_readShape)
		{
			const int32_t read = m_readIndex.load(std::memory_order_relaxed);
			if (read == m_knownWriteIndex)
				m_knownWriteIndex = m_writeIndex.load(std::memory_order_acquire);
			if (read != m_knownWriteIndex)
			{
				const Batch& batch = m_ring[read];
				m_readShape = batch.shape.data.get();
				m_readShapeEnd = m_readShape + batch.shape.size;
				m_readCharacters = batch.characters.data.get();
			}
		}
		if (m_readShape)
			return true;

		// The ring is empty.
		const int32_t read = m_readIndex.load(std::memory_order_relaxed);
		// The producer marks itself done only after its last publication, so an empty ring
		// seen after that stays empty.
		if (m_producerDone.load(std::memory_order_acquire))
		{
			if (read != m_writeIndex.load(std::memory_order_acquire))
				continue;
			return false;
		}

		// No worker has started the parse job yet: perhaps none ever will, when every worker is
		// busy (this consumer's own among them). The consumer then parses the document itself,
		// a block whenever it has taken every event, and the job finds nothing left to do.
		int32_t producer = m_producer.load(std::memory_order_relaxed);
		if (producer == Free && m_producer.compare_exchange_strong(producer, OnConsumer, std::memory_order_acquire))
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
		// and sets the signal, or its events are seen here. The announcement and the look, like
		// the producer's publication and its look at the announcement, are sequentially consistent
		// rather than fenced, which the thread sanitizer can follow.
		m_eventSignal.reset();
		m_consumerWaiting.store(true, std::memory_order_seq_cst);
		if (read != m_writeIndex.load(std::memory_order_seq_cst) || m_producerDone.load(std::memory_order_acquire))
		{
			m_consumerWaiting.store(false, std::memory_order_relaxed);
			continue;
		}

		// A quiet producer is no reason to give up: it may wait for a slow stream. The timed
		// wait is a watchdog for a job that ended without saying so.
		const bool signalled = m_eventSignal.wait(m_watchdogTimeout);
		m_consumerWaiting.store(false, std::memory_order_relaxed);
		if (!signalled && m_job.isFinished() && !m_producerDone.load(std::memory_order_acquire) &&
			read == m_writeIndex.load(std::memory_order_acquire))
			return false;
	}
}

void XmlPullParserImpl::parse()
{
	// The consumer may have taken the parse over before this worker came.
	int32_t expected = Free;
	if (!m_producer.compare_exchange_strong(expected, OnWorker, std::memory_order_acquire))
		return;

	m_onWorker = true;
	while (m_parser && !m_stop.load(std::memory_order_acquire))
	{
		if (!parseStep())
			break;
	}
	publish();
	m_producerDone.store(true, std::memory_order_release);
	m_eventSignal.set();
}

void XmlPullParserImpl::parseInline()
{
	// Producer and consumer are one thread now: the block's events go out as one batch, into
	// the ring that the consumer has just emptied, so the step never waits for room.
	if (m_parser && parseStep() && m_parser)
		return;
	publish();
	m_producerDone.store(true, std::memory_order_release);
}

void XmlPullParserImpl::wakeConsumer()
{
	if (m_consumerWaiting.load(std::memory_order_seq_cst))
		m_eventSignal.set();
}

bool XmlPullParserImpl::parseStep()
{
	if (m_finalFed)
	{
		// Text after the last end tag is never reported.
		m_batch->characters.size = m_textStart;
		addEvent(PullEventKind::DocumentEnd, nullptr, 0);
		XML_ParserFree(m_parser);
		m_parser = nullptr;
		return publish();
	}

	// The block is read straight into expat's own buffer, which saves copying it there (expat
	// copies every block that follows an unfinished token).
	void* buffer = XML_GetBuffer(m_parser, BlockSize);
	int32_t count = buffer ? m_stream->read(buffer, BlockSize) : 0;
	// A failing stream ends the data like a short read; expat judges what arrived.
	if (count < 0)
		count = 0;
	const bool final = count < BlockSize;
	const bool parsed = buffer && XML_ParseBuffer(m_parser, int(count), final ? 1 : 0) == XML_STATUS_OK;
	m_finalFed = final;
	// Everything the block gave is handed over before the next read, which may wait for a slow
	// stream.
	if (!publish())
		return false;
	if (parsed)
		return true;
	// A parse that we stopped ourselves is no error of the document.
	if (!m_stop.load(std::memory_order_acquire))
		log::error << L"XML parse error" << Endl;
	return false;
}

void XmlPullParserImpl::addEvent(PullEventKind kind, const XML_Char* value, size_t length)
{
	uint32_t* shape = m_batch->shape.extend(2);
	shape[0] = head(kind, 0);
	shape[1] = uint32_t(length);
	copyUnits(m_batch->characters.extend(length), value, length);
	m_textStart = m_batch->characters.size;
	++m_batchEvents;
}

bool XmlPullParserImpl::endElementEvent()
{
	return !m_onWorker || m_batchEvents < BatchEvents || publish();
}

bool XmlPullParserImpl::publish()
{
	if (m_batchEvents == 0)
		return true;

	// The producer never blocks on a system object: with the ring full it yields until the
	// consumer frees a batch or goes away. The consumer is usually reading already, so it
	// looks again a few times first.
	const int32_t next = (m_localWriteIndex + 1) % RingSize;
	uint32_t spins = 0;
	while (next == m_knownReadIndex)
	{
		m_knownReadIndex = m_readIndex.load(std::memory_order_acquire);
		if (next != m_knownReadIndex)
			break;
		if (m_stop.load(std::memory_order_acquire))
			return false;
		if (++spins % ProducerSpins == 0)
			sched_yield();
		else
			pause();
	}

	// Text that has not ended yet goes on in the next batch. Clearing keeps the buffers'
	// storage for this fill.
	Batch& batch = m_ring[next];
	batch.shape.size = 0;
	batch.characters.size = 0;
	const size_t pending = m_batch->characters.size - m_textStart;
	copyUnits(batch.characters.extend(pending), m_batch->characters.data.get() + m_textStart, pending);
	m_batch->characters.size = m_textStart;
	m_writeIndex.store(next, std::memory_order_seq_cst);
	m_localWriteIndex = next;
	m_batch = &batch;
	m_textStart = 0;
	m_batchEvents = 0;
	wakeConsumer();
	return true;
}

void XmlPullParserImpl::flushText()
{
	Units<XML_Char>& text = m_batch->characters;
	XML_Char* characters = text.data.get();
	size_t first = m_textStart;
	size_t last = text.size;
	if (first == last)
		return;

	while (first < last && isTrimmed(characters[first]))
		++first;
	while (last > first && isTrimmed(characters[last - 1]))
		--last;
	if (first == last)
	{
		text.size = m_textStart;
		return;
	}

	// The text becomes the event's value where it lies.
	const size_t length = last - first;
	if (first > m_textStart)
		std::memmove(characters + m_textStart, characters + first, length * sizeof(XML_Char));
	text.size = m_textStart + length;
	uint32_t* shape = m_batch->shape.extend(2);
	shape[0] = head(PullEventKind::Text, 0);
	shape[1] = uint32_t(length);
	m_textStart = text.size;
	++m_batchEvents;
}

void XmlPullParserImpl::onStartElement(void* userData, const XML_Char* name, const XML_Char** attributes)
{
	auto* self = static_cast<XmlPullParserImpl*>(userData);
	if (self->m_textStart != self->m_batch->characters.size)
		self->flushText();

	size_t count = 0;
	while (attributes[2 * count])
		++count;
	Batch& batch = *self->m_batch;
	const size_t nameLength = lengthOf(name);
	uint32_t* shape = batch.shape.extend(2 + 2 * count);
	shape[0] = head(PullEventKind::ElementStart, count);
	shape[1] = uint32_t(nameLength);
	copyUnits(batch.characters.extend(nameLength), name, nameLength);
	for (size_t i = 0; i < 2 * count; ++i)
	{
		const size_t length = lengthOf(attributes[i]);
		shape[2 + i] = uint32_t(length);
		copyUnits(batch.characters.extend(length), attributes[i], length);
	}
	self->m_textStart = batch.characters.size;
	++self->m_batchEvents;

	if (!self->endElementEvent())
		XML_StopParser(self->m_parser, XML_FALSE);
}

void XmlPullParserImpl::onEndElement(void* userData, const XML_Char* name)
{
	auto* self = static_cast<XmlPullParserImpl*>(userData);
	if (self->m_textStart != self->m_batch->characters.size)
		self->flushText();
	self->addEvent(PullEventKind::ElementEnd, name, lengthOf(name));
	if (!self->endElementEvent())
		XML_StopParser(self->m_parser, XML_FALSE);
}

void XmlPullParserImpl::onCharacterData(void* userData, const XML_Char* characters, int length)
{
	// Collected behind the batch's last event until the next element says where it ends. Blanks
	// that would lead the text are dropped at once, so that the blanks between tags cost nothing.
	auto* self = static_cast<XmlPullParserImpl*>(userData);
	size_t first = 0;
	Units<XML_Char>& text = self->m_batch->characters;
	if (self->m_textStart == text.size)
	{
		while (first < size_t(length) && isTrimmed(characters[first]))
			++first;
	}
	if (first < size_t(length))
		copyUnits(text.extend(size_t(length) - first), characters + first, size_t(length) - first);
}

}
