#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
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

/*! The producing half of XmlPullParser: expat on a job worker, filling a ring of event batches
 * that the consumer empties. A batch carries its events packed (their shapes and their
 * characters in expat's own units), so handing one over moves a few contiguous buffers between
 * the threads instead of a string per event, and the consumer widens each event into its own
 * reused strings. The ring needs no lock: only the producer stores the write index and only the
 * consumer the read index. The event signal is set only for a consumer that waits.
 */
class XmlPullParserImpl
{
public:
	static constexpr int32_t RingSize = 8;
	// Events a worker puts in one batch; with one batch being read, at most 1024 events wait.
	static constexpr int32_t BatchEvents = 128;
	static constexpr int32_t BlockSize = 4096;

	//! Puts DocumentStart in the ring and queues the parse job.
	XmlPullParserImpl(IStream* stream, int32_t watchdogTimeout);

	//! Stops the producer, waits for its job and frees expat.
	~XmlPullParserImpl();

	XmlPullParserImpl(const XmlPullParserImpl&) = delete;
	XmlPullParserImpl& operator=(const XmlPullParserImpl&) = delete;

	/*! Consumer: writes the next event into `outEvent`, reusing its strings, waiting while the
	 * producer is at work. False, leaving `outEvent` alone, once the producer has stopped for
	 * good and every event it made has been taken.
	 */
	bool take(PullEvent& outEvent);

private:
	/*! A growable array of plain units that hands out room for `count` more without filling it
	 * first, so that an event is written straight where it goes; keeps its storage when cleared.
	 */
	template <typename T>
	struct Units
	{
		std::unique_ptr<T[]> data;
		size_t size = 0;
		size_t capacity = 0;

		T* extend(size_t count)
		{
			if (size + count > capacity)
				grow(size + count);
			T* room = data.get() + size;
			size += count;
			return room;
		}

		void grow(size_t needed);
	};

	/*! Events in order. Per event `shape` holds its kind with its attribute count, its value's
	 * length and each attribute's name and value lengths; `characters` holds the value and then
	 * the attribute names and values, back to back, and behind the last event the text that
	 * is still being collected. Both keep their storage when cleared.
	 */
	struct alignas(64) Batch
	{
		Units<uint32_t> shape;
		Units<unsigned short> characters;
	};

	// The two threads share these without writing them once the parse runs.
	Ref<IStream> m_stream;
	std::vector<Batch> m_ring;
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
	// before any worker came (every worker may be busy, its own thread among them). Whoever
	// comes first keeps it: a consumer that parses itself hands no events across threads.
	enum Producer : int32_t
	{
		Free,
		OnConsumer,
		OnWorker
	};
	std::atomic<int32_t> m_producer{ Free };

	// Each index that a side publishes has a cache line of its own, and so has each side's own
	// state, so that the threads touch each other's lines only to hand batches over.
	alignas(64) std::atomic<int32_t> m_readIndex{ 0 };
	alignas(64) std::atomic<int32_t> m_writeIndex{ 0 };

	// Consumer only: its last view of the write index, where it is in the batch it reads (no
	// shape while it reads none), and the attribute pairs of an earlier event, kept for their
	// strings' storage.
	alignas(64) int32_t m_knownWriteIndex = 0;
	const uint32_t* m_readShape = nullptr;
	const uint32_t* m_readShapeEnd = nullptr;
	const unsigned short* m_readCharacters = nullptr;
	std::vector<PullEvent::Attribute> m_spareAttributes;

	// Producer only. Events go into the batch at its own write index, which is published when
	// it holds BatchEvents events (on a worker), at the end of each block and when the
	// producer ends.
	alignas(64) int32_t m_localWriteIndex = 0;
	Batch* m_batch = nullptr;
	int32_t m_batchEvents = 0;
	// Where the characters of the text that is still coming start in the batch being filled.
	size_t m_textStart = 0;
	int32_t m_knownReadIndex = 0;
	bool m_onWorker = false;
	XML_ParserStruct* m_parser = nullptr;
	bool m_finalFed = false;

	// Consumer: makes the next batch the one being read, waiting or parsing for it; false once
	// no more will come.
	__attribute__((noinline)) bool nextBatch();

	// Consumer: widens an element's attributes from the batch; answers where its characters end.
	__attribute__((noinline)) const unsigned short* takeAttributes(std::vector<PullEvent::Attribute>& attributes,
		const uint32_t* lengths, uint32_t count, const unsigned short* characters);

	// The whole producer: runs as the parse job until the document ends, fails or is stopped.
	void parse();

	// Reads and parses the next block, or ends the document once the final block is parsed.
	// A worker publishes every BatchEvents events, the consumer one batch per block.
	bool parseStep();

	// The consumer's own parse step, taken while the ring is empty; ends the producer when done.
	void parseInline();

	// Adds an event with its value and no attributes to the batch being filled.
	void addEvent(PullEventKind kind, const unsigned short* value, size_t length);

	// After an element's event: publishes a batch that a worker has filled; false once stopping.
	bool endElementEvent();

	/*! Hands the batch being filled to the consumer, waiting while the ring is full; false,
	 * publishing nothing, once stopping. A consumer parsing itself publishes one batch per
	 * block into the ring it has emptied, so it never waits.
	 */
	bool publish();

	// Sets the signal when the consumer waits.
	void wakeConsumer();

	// Turns the text collected since the last event into an event, unless it is only blanks.
	void flushText();

	static void onStartElement(void* userData, const unsigned short* name, const unsigned short** attributes);

	static void onEndElement(void* userData, const unsigned short* name);

	static void onCharacterData(void* userData, const unsigned short* characters, int length);
};

}
