#pragma once

#include <cstdint>
#include <memory>

#include "Core/Io/IStream.h"
#include "Core/Ref.h"
#include "Core/System/IProcess.h"

namespace korvane
{

/*! A started child process, with the pipes to its standard input, output and error and two
 * streams over them. Whoever starts the process hands everything over; this object owns it
 * from then on.
 */
class ProcessWin32 : public IProcess
{
	KORVANE_RTTI_CLASS;

public:
	//! Read and write end of each pipe; -1 where there is none.
	struct Pipes
	{
		int inputRead = -1;
		int inputWrite = -1;
		int outputRead = -1;
		int outputWrite = -1;
		int errorRead = -1;
		int errorWrite = -1;
	};

	//! `process` is the system's id of the child.
	ProcessWin32(int32_t process, const Pipes& pipes, IStream* inputStream, IStream* outputStream);

	//! Closes every handle and releases both streams; a process still running goes on.
	~ProcessWin32() override;

	bool wait(int32_t timeout = -1) override;

	//! Exit status, or 128 plus the signal's number when a signal ended it.
	int32_t getExitCode() const override;

	IStream* getInputStream() const { return m_inputStream; }

	IStream* getOutputStream() const { return m_outputStream; }

private:
	// The child's id, handles and exit status, in the system's own types.
	struct Child;

	std::unique_ptr<Child> m_child;
	Ref<IStream> m_inputStream;
	Ref<IStream> m_outputStream;

	// Collects the exit status when the process has ended; true when it has.
	bool reap() const;
};

}
