#include <cstring>
#include "Video/TheoraDecoderState.h"

namespace korvane::video
{

TheoraDecoderState::TheoraDecoderState(IStream* source)
:	source(source)
{
	std::memset(&stream, 0, sizeof(stream));
	std::memset(&page, 0, sizeof(page));
	std::memset(&packet, 0, sizeof(packet));
	ogg_sync_init(&sync);
	th_comment_init(&comment);
	th_info_init(&info);
}

TheoraDecoderState::~TheoraDecoderState()
{
	if (decoder)
		th_decode_free(decoder);
	th_comment_clear(&comment);
	th_info_clear(&info);
	th_setup_free(setup);
	if (streamReady)
		ogg_stream_clear(&stream);
	ogg_sync_clear(&sync);
}

int32_t TheoraDecoderState::readData()
{
	char* buffer = ogg_sync_buffer(&sync, ReadSize);
	if (!buffer || !source)
		return 0;
	const int32_t count = source->read(buffer, ReadSize);
	if (count > 0)
		ogg_sync_wrote(&sync, count);
	return count;
}

bool TheoraDecoderState::nextPage()
{
	// A negative answer means bytes were skipped to find the next capture pattern: look again.
	for (;;)
	{
		const int result = ogg_sync_pageout(&sync, &page);
		if (result > 0)
			return true;
		if (result == 0)
			return false;
	}
}

bool TheoraDecoderState::hasPartialPage() const
{
	return sync.fill > sync.returned;
}

void TheoraDecoderState::adoptStream(ogg_stream_state& trial)
{
	// The state's buffers move with the struct; the trial is not cleared afterwards.
	std::memcpy(&stream, &trial, sizeof(stream));
	streamReady = true;
}

}
