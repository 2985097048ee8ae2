/*
 * Builds the standard desktop menu bar from a DefaultMenuInputs value. build_default_menu makes
 * six submenus through the local submenu helper, which asks predefined_items for each predefined
 * entry in list order and wraps the result with make_submenu. Any failing step returns its error
 * at once, so a partial menu is never handed back. default_about_metadata fills the About item's
 * metadata, the one option in which predefined_items treats a kind differently.
 */
#include "window_host/menu_default.hpp"

#include <initializer_list>
#include <utility>
#include <vector>

#include "window_host/menu_id.hpp"

namespace sash {
namespace {

using K = PredefinedKind;

// Creates the predefined items of `kinds`, stopping at the first error.
Result<std::vector<MenuEntryPtr>> predefined_items(std::initializer_list<K> kinds,
                                                   const DefaultMenuInputs& inputs) {
  std::vector<MenuEntryPtr> items;
  // One entry per kind, so the vector never reallocates while the items are built.
  items.reserve(kinds.size());
  for (const K kind : kinds) {
    PredefinedOptions options{.kind = kind};
    // Only the About item gets metadata; every other kind keeps default options. system_app_name
    // goes to every item, which is how the application name reaches the About, Hide and Quit
    // labels.
    if (kind == K::kAbout) options.about = default_about_metadata(inputs);
    auto item = make_predefined(std::move(options), inputs.system_app_name);
    // The first failing kind aborts the whole list, and the items already made are dropped with
    // the vector.
    if (!item) return std::move(item).take_error();
    items.push_back(std::move(*item));
  }
  return items;
}

Result<MenuEntryPtr> submenu(std::optional<std::string> id, std::string title,
                             std::initializer_list<K> kinds, const DefaultMenuInputs& inputs) {
  auto items = predefined_items(kinds, inputs);
  if (!items) return std::move(items).take_error();
  return make_submenu(SubmenuOptions{
      .id = std::move(id), .text = std::move(title), .enabled = true, .items = std::move(*items)});
}

}  // namespace

AboutMetadata default_about_metadata(const DefaultMenuInputs& inputs) {
  AboutMetadata about;
  about.name = inputs.package_name;
  about.version = inputs.version;
  if (inputs.copyright && !inputs.copyright->empty()) about.copyright = inputs.copyright;
  if (inputs.publisher && !inputs.publisher->empty()) {
    about.authors = std::vector<std::string>{*inputs.publisher};
  }
  return about;
}

Result<MenuPtr> build_default_menu(const DefaultMenuInputs& inputs) {
  // Built in this order so that identifiers are taken in a fixed sequence.
  auto window = submenu(std::string(kWindowSubmenuId), "Window",
                        {K::kMinimize, K::kMaximize, K::kSeparator, K::kCloseWindow}, inputs);
  if (!window) return std::move(window).take_error();
  // An empty kind list gives a Help submenu with no items; it still carries the fixed identifier
  // that installation looks up.
  auto help = submenu(std::string(kHelpSubmenuId), "Help", {}, inputs);
  if (!help) return std::move(help).take_error();
  // The submenu title is the package name, while the About, Hide and Quit labels inside it use the
  // system-reported name.
  auto app = submenu(std::nullopt, inputs.package_name,
                     {K::kAbout, K::kSeparator, K::kServices, K::kSeparator, K::kHide,
                      K::kHideOthers, K::kSeparator, K::kQuit},
                     inputs);
  if (!app) return std::move(app).take_error();
  auto file = submenu(std::nullopt, "File", {K::kCloseWindow}, inputs);
  if (!file) return std::move(file).take_error();
  auto edit = submenu(
      std::nullopt, "Edit",
      {K::kUndo, K::kRedo, K::kSeparator, K::kCut, K::kCopy, K::kPaste, K::kSelectAll}, inputs);
  if (!edit) return std::move(edit).take_error();
  auto view = submenu(std::nullopt, "View", {K::kToggleFullScreen}, inputs);
  if (!view) return std::move(view).take_error();

  // Placement on the bar differs from build order: the Window and Help submenus, built first, are
  // placed last.
  return make_menu(std::nullopt, {std::move(*app), std::move(*file), std::move(*edit),
                                  std::move(*view), std::move(*window), std::move(*help)});
}

}  // namespace sash
