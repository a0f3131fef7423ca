namespace marvolet_common_detail { int placeholder = 0; }
