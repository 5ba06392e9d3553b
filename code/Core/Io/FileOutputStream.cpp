/*
 * Connects the text stream to an encoding sink and keeps a typed reference to it for hasFailed.
 */
#include "Core/Io/FileOutputStream.h"

#include "Core/Io/EncodedStreamBuffer.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.FileOutputStream", FileOutputStream, OutputStream)

FileOutputStream::FileOutputStream(IStream* stream, IEncoding* encoding)
:	OutputStream(nullptr, LineEndAuto)
,	m_sink(new EncodedStreamBuffer(stream, encoding))
{
	// The base is constructed before m_sink, so it starts without a buffer and gets it here.
	setBuffer(m_sink);
}

FileOutputStream::~FileOutputStream() = default;

bool FileOutputStream::hasFailed() const
{
	return m_sink->hasFailed();
}

}
