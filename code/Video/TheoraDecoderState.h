#pragma once

#include <cstdint>
#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include "Core/Io/IStream.h"
#include "Core/Object.h"
#include "Core/Ref.h"

// Private to the video module: it shows libogg's and libtheora's types, which the module's public
// headers keep to themselves.
namespace korvane::video
{

/*! Everything one opened Theora stream needs: the source, the Ogg sync and stream states, and the
 * codec's information, comment, setup and decoder context. Releasing it frees all of them, so a
 * decoder dropped without destroy leaks nothing.
 */
class TheoraDecoderState : public Object
{
public:
	//! Bytes the sync state takes from the stream at a time.
	static constexpr int32_t ReadSize = 4096;

	explicit TheoraDecoderState(IStream* source);

	~TheoraDecoderState() override;

	TheoraDecoderState(const TheoraDecoderState&) = delete;
	TheoraDecoderState& operator=(const TheoraDecoderState&) = delete;

	//! Reads up to ReadSize bytes into the sync state; the count, 0 or less at the end.
	int32_t readData();

	//! The next complete page into `page`; false when the sync state needs more data first.
	bool nextPage();

	//! True when the sync state holds bytes of a page that never completed.
	bool hasPartialPage() const;

	//! Takes the trial stream over as the Theora stream.
	void adoptStream(ogg_stream_state& trial);

	Ref<IStream> source;
	ogg_sync_state sync;
	ogg_stream_state stream;
	ogg_page page;
	ogg_packet packet;
	th_info info;
	th_comment comment;
	th_setup_info* setup = nullptr;
	th_dec_ctx* decoder = nullptr;
	bool streamReady = false;
	//! The first page that does not begin a logical stream has been reached.
	bool dataPageReached = false;
	//! Theora header packets read so far, 0 to 3.
	int32_t headerCount = 0;
	//! Frames per second, from the stream information.
	double rate = 0.0;
	//! Set once a stream that ends within a page has been reported.
	bool truncationReported = false;
};

}
