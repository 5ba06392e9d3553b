#include "Flash/MovieWarnings.h"

#include "Core/Log/Log.h"
#include "Core/Misc/String.h"

namespace korvane::flash
{

MovieWarnings::~MovieWarnings()
{
	finish();
}

void MovieWarnings::write(const std::wstring& line)
{
	writeOnce(log::warning, L'w', line);
}

void MovieWarnings::writeError(const std::wstring& line)
{
	writeOnce(log::error, L'e', line);
}

void MovieWarnings::writeOnce(LogStream& stream, wchar_t kind, const std::wstring& line)
{
	// Cut before it is kept: the lines kept to tell repeats are bounded too.
	const std::wstring written = cutLine(line, MaxLineLength, KeptEnd, CutMarker);
	// The same text may go to both logs, once each.
	if (m_lines.size() >= MaxLines || !m_lines.insert(kind + written).second)
	{
		++m_heldBack;
		return;
	}
	stream << written << Endl;
	if (m_lines.size() == MaxLines)
		log::warning << L"Warnings of this movie beyond " << int32_t(MaxLines) << L" different lines are not written" << Endl;
}

void MovieWarnings::finish()
{
	if (m_heldBack > 0)
		log::warning << L"Warnings of this movie repeated; " << m_heldBack << L" lines not written" << Endl;
	m_lines.clear();
	m_heldBack = 0;
}

}
