#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"
#include "GameRun.h"

namespace game::test
{

/*! The sample game with assets replaced, in a copy of the database that test settings of the
 * game's folder name.
 */
class DamagedContentTest : public GameRunTest
{
protected:
	struct Replacement
	{
		std::wstring path;
		korvane::Ref<korvane::ISerializable> object;
	};

	//! The main thread's frames since the last report, as the key feed measured them (its "frames").
	struct FrameTimes
	{
		uint32_t frames = 0;
		//! Processor time of the longest, in seconds.
		double longest = 0.0;
	};

	bool prepare(const std::wstring& path, korvane::ISerializable* object);

	bool prepare(const std::vector<Replacement>& replacements);

	//! An object of the sample database by its path, read anew (so free to change); null when missing.
	template <typename T>
	static korvane::Ref<T> readSample(const std::wstring& path)
	{
		return korvane::checkedCast<T>(readSampleObject(path));
	}

	//! A terminate request as the desktop sends it: the program ends by its orderly end, with 0.
	void expectTheTerminateRequestEndsTheGame();

	std::optional<FrameTimes> frameTimes();

	//! The launcher's resident memory now and at its highest so far, in bytes; 0 when unknown.
	uint64_t residentBytes() const;

	uint64_t peakResidentBytes() const;

	int32_t m_reports = 0;

private:
	static korvane::Ref<korvane::ISerializable> readSampleObject(const std::wstring& path);

	uint64_t statusBytes(const char* field) const;
};

}
