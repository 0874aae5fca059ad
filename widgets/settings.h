#pragma once

// Fixed settings of the tool (it keeps no configuration between runs).
namespace vq::widgets::settings {

// The maker's web address shown by the link on the "Read Tags" page; a click opens it.
inline constexpr const char kMakerWebAddress[] = "www.velquist.example";

// Caption of the main window and title of its reports.
inline constexpr const char kWindowCaption[] = "Velquist UHF USB Tool";

} // namespace vq::widgets::settings
