namespace marvolet_common_ui_detail { int placeholder = 0; }
