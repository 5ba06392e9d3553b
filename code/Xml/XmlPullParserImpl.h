#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>
#include "Core/Ref.h"
#include "Core/Thread/Job.h"
#include "Core/Thread/Signal.h"
#include "Xml/PullEvent.h"

struct XML_ParserStruct;

namespace korvane
{

class IStream;

}

namespace korvane::xml
{

/*! The producing half of XmlPullParser: expat on a job worker, filling a ring of events that
 * the consumer empties. The ring needs no lock: only the producer stores the write index and
 * only the consumer the read index. The event signal is set only for a consumer that waits.
 */
class XmlPullParserImpl
{
public:
	static constexpr int32_t RingSize = 1024;
	static constexpr int32_t BlockSize = 4096;
	static constexpr int32_t PublishBatch = 128;
	// What a consumer that parses itself hands expat at a time: few enough bytes that their
	// events always fit the empty ring it parses into.
	static constexpr int32_t InlineSlice = 512;

	//! Puts DocumentStart in the ring and queues the parse job.
	XmlPullParserImpl(IStream* stream, int32_t watchdogTimeout);

	//! Stops the producer, waits for its job and frees expat.
	~XmlPullParserImpl();

	XmlPullParserImpl(const XmlPullParserImpl&) = delete;
	XmlPullParserImpl& operator=(const XmlPullParserImpl&) = delete;

	/*! Consumer: moves the next event into `outEvent` (whose old contents go back to the ring
	 * for reuse), waiting while the producer is at work. False, leaving `outEvent` alone, once
	 * the producer has stopped for good and every event it made has been taken.
	 */
	bool take(PullEvent& outEvent);

private:
	// A slot per cache line, so that neighbouring slots never share one.
	struct alignas(64) Slot
	{
		PullEvent event;
	};

	// The two threads share these without writing them once the parse runs.
	Ref<IStream> m_stream;
	std::vector<Slot> m_ring;
	int32_t m_watchdogTimeout;
	Job m_job;
	Signal m_eventSignal;

	// Set by the consumer's side when it goes away: the producer adds no more events and ends.
	std::atomic<bool> m_stop{ false };

	// Set by the producer when it returns, after its last event is in the ring.
	std::atomic<bool> m_producerDone{ false };

	// Set by the consumer while it waits on the signal, so that the producer sets it only then.
	std::atomic<bool> m_consumerWaiting{ false };

	// Who parses: the job, once a worker has started it, or the consumer, when it needed events
	// before any worker came (every worker may be busy, its own thread among them).
	enum Producer : int32_t
	{
		NotStarted,
		OnWorker,
		OnConsumer
	};
	std::atomic<int32_t> m_producer{ NotStarted };

	// Each index that a side publishes has a cache line of its own, and so has each side's own
	// state, so that the threads touch each other's lines only to hand events over.
	alignas(64) std::atomic<int32_t> m_readIndex{ 0 };
	alignas(64) std::atomic<int32_t> m_writeIndex{ 0 };

	// Consumer only: its last view of the write index.
	alignas(64) int32_t m_knownWriteIndex = 0;

	// Producer only. Events are committed to its own write index and published in batches: at
	// the end of each block, while the ring is full and when the producer ends.
	alignas(64) int32_t m_localWriteIndex = 0;
	int32_t m_unpublished = 0;
	int32_t m_knownReadIndex = 0;
	XML_ParserStruct* m_parser = nullptr;
	bool m_endOfData = false;
	bool m_finalFed = false;
	int32_t m_bufferUsed = 0;
	int32_t m_bufferFilled = 0;
	// Kept in expat's own units until flushed, so collecting it is a plain copy.
	std::basic_string<unsigned short> m_pendingText;
	std::array<uint8_t, BlockSize> m_buffer;

	// The whole producer: runs as the parse job until the document ends, fails or is stopped.
	void parse();

	// Hands expat the next `slice` bytes of the block, reading the next block when it is used up.
	bool parseStep(int32_t slice);

	// The consumer's own parse step, taken while the ring is empty; ends the producer when done.
	void parseInline();

	// The slot to fill, kind and value cleared, waiting while the ring is full; null once stopping.
	PullEvent* beginEvent();

	// Flushes the text before an element's event and begins the event; stops expat once stopping.
	PullEvent* beginElementEvent(PullEventKind kind, const unsigned short* name);

	void commitEvent();

	// Makes the committed events visible to the consumer.
	void publish();

	// Sets the signal when the consumer waits; called after each block and while the ring is full.
	void wakeConsumer();

	void flushText();

	static void onStartElement(void* userData, const unsigned short* name, const unsigned short** attributes);

	static void onEndElement(void* userData, const unsigned short* name);

	static void onCharacterData(void* userData, const unsigned short* characters, int length);
};

}
