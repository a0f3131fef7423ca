namespace marvolet_res_detail { int placeholder = 0; }
