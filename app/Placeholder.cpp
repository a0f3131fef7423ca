// Keeps the application library non-empty until the shell lands.
namespace marvolet_app_detail { int placeholder = 0; }
