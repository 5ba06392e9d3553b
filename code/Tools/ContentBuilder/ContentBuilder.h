#pragma once

#include <functional>
#include <string>
#include <vector>

namespace game::content
{

class ContentDatabase;

/*! Writes the whole sample content into a new compact database, area by area, in a fixed order
 * so that the file has the same bytes every run.
 */
class ContentBuilder
{
public:
	using Writer = std::function<bool(ContentDatabase&)>;

	struct Area
	{
		std::wstring name;
		Writer write;
	};

	ContentBuilder();

	//! Writes the database file; false, with an error line, on the first area that fails.
	bool buildDatabase(const std::wstring& databasePath) const;

	const std::vector<Area>& getAreas() const { return m_areas; }

private:
	std::vector<Area> m_areas;
};

}
