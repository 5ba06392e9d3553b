#pragma once

#include "Core/Io/IEncoding.h"
#include "Core/Io/IStream.h"
#include "Core/Io/OutputStream.h"

namespace korvane
{

class EncodedStreamBuffer;

//! Text encoded and written to a byte stream as it comes; lines end in CR LF.
class FileOutputStream : public OutputStream
{
	KORVANE_RTTI_CLASS;

public:
	FileOutputStream(IStream* stream, IEncoding* encoding);

	~FileOutputStream() override;

	//! Whether any text could not be encoded or written to the stream since construction (sticky).
	bool hasFailed() const;

private:
	Ref<EncodedStreamBuffer> m_sink;
};

}
