#include <algorithm>
#include <charconv>
#include <sstream>
#include "Core/Io/RegularFile.h"
#include "Core/Io/StoreWriter.h"
#include "Core/Log/Log.h"
#include "Core/System/NativeString.h"
#include "Platform/Steam/SteamAccount.h"

namespace korvane::steam
{
namespace
{

std::vector<std::string> splitFields(const std::string& line)
{
	std::vector<std::string> fields;
	size_t start = 0;
	for (;;)
	{
		const size_t tab = line.find('\t', start);
		fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
		if (tab == std::string::npos)
			return fields;
		start = tab + 1;
	}
}

template <typename T>
bool parseNumber(const std::string& text, T& out)
{
	const char* end = text.data() + text.size();
	const auto result = std::from_chars(text.data(), end, out);
	return result.ec == std::errc() && result.ptr == end;
}

template <typename T>
std::string formatNumber(T value)
{
	char buffer[64];
	const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
	return std::string(buffer, result.ptr);
}

}

std::vector<SteamAccount::Entry> SteamAccount::Board::ranked() const
{
	std::vector<Entry> out = entries;
	if (sortMethod == k_ELeaderboardSortMethodDescending)
		std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
	else if (sortMethod == k_ELeaderboardSortMethodAscending)
		std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.score < b.score; });
	return out;
}

int32 SteamAccount::Board::rankOf(uint64 user) const
{
	const std::vector<Entry> order = ranked();
	for (size_t i = 0; i < order.size(); ++i)
	{
		if (order[i].user == user)
			return int32(i + 1);
	}
	return 0;
}

void SteamAccount::Board::setScore(uint64 user, int32 score)
{
	entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.user == user; }), entries.end());
	entries.push_back({ user, score });
}

const SteamAccount::Entry* SteamAccount::Board::find(uint64 user) const
{
	for (const Entry& entry : entries)
	{
		if (entry.user == user)
			return &entry;
	}
	return nullptr;
}

bool SteamAccount::load(const std::string& fileName)
{
	*this = SteamAccount();
	std::vector<uint8_t> bytes;
	// A store of it still pending is what the file is about to hold.
	const RegularFileRead read = StoreWriter::get().read(fileName, MaxFileSize, bytes);
	if (read == RegularFileRead::Missing)
		return true;
	// Whatever else stands there is read as a file none of whose lines can be understood.
	if (read != RegularFileRead::Read)
	{
		log::warning << L"Steam stand-in; \"" << core::nativeToWide(fileName) << L"\" not read, " << describeRefusal(read, MaxFileSize)
			<< L"; taken as empty" << Endl;
		return true;
	}
	std::istringstream in(std::string(bytes.begin(), bytes.end()));

	std::string line;
	Board* board = nullptr;
	while (std::getline(in, line))
	{
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		const std::vector<std::string> f = splitFields(line);
		const std::string& kind = f[0];
		uint64 id = 0;
		int32 number = 0;
		int32 other = 0;
		float value = 0.0f;
		if (kind == "user" && f.size() == 2 && parseNumber(f[1], id))
			userId = id;
		else if (kind == "persona" && f.size() == 2)
			personaName = f[1];
		else if (kind == "friend" && f.size() == 3 && parseNumber(f[1], id))
			friends.push_back({ id, f[2] });
		else if (kind == "stat" && f.size() == 3 && parseNumber(f[2], value))
			stats[f[1]] = value;
		else if (kind == "achievement" && f.size() == 3 && (f[2] == "0" || f[2] == "1"))
			achievements[f[1]] = f[2] == "1";
		else if (kind == "board" && f.size() == 4 && parseNumber(f[2], number) && parseNumber(f[3], other) && !findBoard(f[1]))
		{
			boards.push_back({ f[1], ELeaderboardSortMethod(number), ELeaderboardDisplayType(other), {} });
			board = &boards.back();
		}
		else if (kind == "entry" && f.size() == 3 && board && parseNumber(f[1], id) && parseNumber(f[2], number))
			board->setScore(id, number);
	}
	return true;
}

std::string SteamAccount::text() const
{
	std::ostringstream out;
	out << "user\t" << userId << '\n';
	if (!personaName.empty())
		out << "persona\t" << personaName << '\n';
	for (const Friend& f : friends)
		out << "friend\t" << f.id << '\t' << f.name << '\n';
	for (const auto& [name, value] : stats)
		out << "stat\t" << name << '\t' << formatNumber(value) << '\n';
	for (const auto& [name, achieved] : achievements)
		out << "achievement\t" << name << '\t' << (achieved ? '1' : '0') << '\n';
	for (const Board& board : boards)
	{
		out << "board\t" << board.name << '\t' << int32(board.sortMethod) << '\t' << int32(board.displayType) << '\n';
		for (const Entry& entry : board.entries)
			out << "entry\t" << entry.user << '\t' << entry.score << '\n';
	}
	return out.str();
}

SteamAccount::Board* SteamAccount::findBoard(const std::string& name)
{
	for (Board& board : boards)
	{
		if (board.name == name)
			return &board;
	}
	return nullptr;
}

bool SteamAccount::isStorableName(const std::string& name)
{
	return !name.empty() && name.find_first_of("\t\r\n") == std::string::npos;
}

}
